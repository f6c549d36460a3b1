/*
 * Takes store images and menu photos from devices and lets inspection look at what was kept. An
 * upload ends as a file in the module's directory plus a table row that names it, and the address
 * answered leads back through that row to the file. A menu scan decodes the photo, checks the
 * store's allowance and the first bytes, counts the scan and answers a fixed menu. The scan
 * counter in the database is shared by the scan route, the status route and the inspection list.
 */
#include "standin_cloud/bridges/bridges_module.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;

namespace {

// Limits in bytes: 4 MiB for an upload, 12 MiB for a scan. The scan's photo travels as base64,
// four characters for three bytes, so a 12 MiB body holds a photo of less than 9 MiB.
constexpr std::size_t kMediaBodyLimit = 4 * 1024 * 1024;
constexpr std::size_t kScanBodyLimit = 12 * 1024 * 1024;

// Whether the bytes start as an image file does: PNG, JPEG, GIF, WebP or BMP.
bool looksLikeImage(const std::string& bytes) {
    // The size is tested first because compare throws when its start lies past the end. For "WEBP"
    // at 8 the bytes must number at least 12; anything shorter is simply no match.
    const auto starts = [&bytes](std::string_view magic, std::size_t at = 0) {
        return bytes.size() >= at + magic.size() && bytes.compare(at, magic.size(), magic) == 0;
    };
    return starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a") ||
           (starts("RIFF") && starts("WEBP", 8)) || starts("BM");
}

// Gathers six bits per character and gives out a byte as soon as eight are there. For "TWFu", T is
// 19 and W is 22, so value is 19 * 64 + 22 = 1238 with 12 bits; shifted right by 4 that is 77, the
// letter M, and 4 bits wait for the next character. Gives nothing for a character outside the
// alphabet, and an empty string for empty text, so callers test for both.
std::optional<std::string> base64Decoded(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        // Line breaks are skipped anywhere, so base64 wrapped into lines decodes like one long
        // line.
        if (c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0)
            return std::nullopt;   // data after the padding
        const auto at = alphabet.find(c);
        if (at == std::string::npos)
            return std::nullopt;
        // Old bits shift out at the top of the unsigned value without harm: fewer than eight
        // waiting bits matter, and the mask below takes just the byte wanted.
        value = (value << 6) | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    // Bits left over at the end are dropped: "TQ==" leaves 4 bits after its single byte M. More
    // than two padding signs are refused.
    if (padding > 2)
        return std::nullopt;
    return out;
}

// The content type decides first, and the file name only when the type names neither format. A
// name's ending is taken over just when it is exactly png or jpg; otherwise the file ends in
// "bin", so no other text from the client gets into the stored name.
std::string extensionOf(const std::string& contentType, const std::string& fileName) {
    if (contentType.find("png") != std::string::npos)
        return "png";
    if (contentType.find("jpeg") != std::string::npos || contentType.find("jpg") != std::string::npos)
        return "jpg";
    const auto dot = fileName.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : fileName.substr(dot + 1);
    return ext == "png" || ext == "jpg" ? ext : "bin";
}

// A store without a row has used none; the row appears with its first counted scan.
int scansUsed(StateDb& db, const std::string& storeId) {
    const auto row = db.queryOne("SELECT used FROM bridges_scans WHERE store_id = ?", {storeId});
    return row ? static_cast<int>(intOf((*row)[0])) : 0;
}

ordered_json scanStatus(int used) {
    // The remainder is held at 0 should the stored count ever exceed the allowance. With 3 scans
    // used, 17 of 20 remain.
    return {{"used", used}, {"remaining", std::max(0, kBridgesScanAllowance - used)}, {"limit", kBridgesScanAllowance}};
}

std::string mediaDirectory(const StandinContext& context) {
    return (std::filesystem::path(context.dataDirectory()) / "bridges").string();
}

} // namespace

ordered_json BridgesModule::menu() {
    using J = ordered_json;
    // Every item carries all four members, so a reader finds an empty variants array or a null
    // rather than an absent key. An item priced by its variants has a null price of its own.
    const auto item = [](const char* name, J price, J variants = J::array(), J confidence = nullptr) {
        return J{{"name", name}, {"price", std::move(price)}, {"variants", std::move(variants)},
                 {"confidence", std::move(confidence)}};
    };
    J nails = J::array();
    nails.push_back(item("Classic Manicure", 25));
    nails.push_back(item("Gel Manicure", nullptr,
                         J::array({J{{"name", "Short"}, {"price", 35}}, J{{"name", "Long"}, {"price", 45}}})));
    nails.push_back(item("Nail Repair", nullptr, J::array(), "low"));
    J spa = J::array();
    spa.push_back(item("Spa Pedicure", 40));
    spa.push_back(item("Paraffin Add-on", 10.5));
    return J{{"categories", J::array({J{{"name", "Nails"}, {"items", std::move(nails)}},
                                      J{{"name", "Spa"}, {"items", std::move(spa)}}})}};
}

void BridgesModule::createTables(StateDb& db) {
    // The media key allows one logo and one cover per store. The upserts below name these primary
    // keys as their conflict targets, so the keys and those statements must change together.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS bridges_media (
  store_id TEXT NOT NULL, kind TEXT NOT NULL, file TEXT NOT NULL, content_type TEXT NOT NULL,
  bytes INTEGER NOT NULL, device_id TEXT NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (store_id, kind));
CREATE TABLE IF NOT EXISTS bridges_scans (store_id TEXT PRIMARY KEY, used INTEGER NOT NULL);
)sql");
}

void BridgesModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    c->limitBody("/v1/stores/<storeId>/media", kMediaBodyLimit);
    c->limitBody("/v1/stores/<storeId>/menu-scan", kScanBodyLimit);

    r.post("/v1/stores/<storeId>/media", [c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        const std::string deviceId = c->requireDevice(q, storeId);
        std::optional<MultipartPart> file;
        std::string kind;
        // Parts with other names are passed over, and when a name comes twice the last part
        // counts.
        for (auto& part : StandinContext::multipart(q)) {
            if (part.name == "file")
                file = std::move(part);
            else if (part.name == "kind")
                kind = part.data;
        }
        if (!file || file->data.empty())
            throw HttpError(400, "invalid_body", {{"field", "file"}});
        if (kind != "logo" && kind != "cover")
            throw HttpError(400, "invalid_body", {{"field", "kind"}});
        const std::string contentType = file->contentType.empty() ? "application/octet-stream" : file->contentType;
        // The file is named from a new id rather than the client's file name, so a replacement
        // gets its own name and address and does not write over the old file.
        const std::string name = c->newId("media") + "." + extensionOf(contentType, file->fileName);
        namespace fs = std::filesystem;
        const fs::path dir = mediaDirectory(*c);
        fs::create_directories(dir);
        {
            // The new file is written before the old one is removed and before the row changes. A
            // failed write therefore throws with the earlier image and its row still in place.
            std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
            out.write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
            if (!out)
                throw std::runtime_error("the image cannot be kept");
        }
        if (const auto old = c->db().queryOne("SELECT file FROM bridges_media WHERE store_id = ? AND kind = ?",
                                              {storeId, kind})) {
            // The error is dropped on purpose: an old file that is already gone must not stop the
            // upload that replaces it.
            std::error_code ignored;
            fs::remove(dir / textOf((*old)[0]), ignored);
        }
        c->db().execute("INSERT INTO bridges_media (store_id, kind, file, content_type, bytes, device_id, created_at) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(store_id, kind) DO UPDATE SET file = excluded.file, "
                        "content_type = excluded.content_type, bytes = excluded.bytes, device_id = excluded.device_id, "
                        "created_at = excluded.created_at",
                        {storeId, kind, name, contentType, static_cast<std::int64_t>(file->data.size()), deviceId,
                         c->nowSeconds()});
        // The address is built from the host the client itself called, so a device on another
        // machine gets one it can reach. The loopback address stands in when the header is empty.
        const std::string host = q.header("Host").empty() ? std::string("127.0.0.1") : q.header("Host");
        return HttpResponse::json(200, ordered_json{{"url", "http://" + host + "/standin/bridges/media/" + name}});
    });

    r.post("/v1/stores/<storeId>/menu-scan", [c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        c->requireDevice(q, storeId);
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const auto image = base64Decoded(body.requiredText("imageBase64"));
        if (!image || image->empty())
            body.refuse("imageBase64");
        // The media type must be given but has no say in the result; the photo's first bytes
        // decide whether it counts as an image.
        if (body.requiredText("mediaType").empty())
            body.refuse("mediaType");
        // A used-up allowance refuses before the photo is looked at; a photo that is no image fails
        // its recognition without using a scan.
        const int used = scansUsed(c->db(), storeId);
        // The scan that finds 19 used still passes and makes it 20; the next one finds 20 and is
        // refused.
        if (used >= kBridgesScanAllowance)
            return HttpResponse::json(429, ordered_json{{"error", "quota_exceeded"}});
        if (!looksLikeImage(*image))
            return HttpResponse::json(500, ordered_json{{"error", "recognition_failed"}});
        // The first scan inserts the row with 1 and later ones add to the stored count. This comes
        // after both refusals, so neither of them uses up a scan.
        c->db().execute("INSERT INTO bridges_scans (store_id, used) VALUES (?, 1) "
                        "ON CONFLICT(store_id) DO UPDATE SET used = used + 1",
                        {storeId});
        return HttpResponse::json(200, menu());
    });

    r.get("/v1/stores/<storeId>/menu-scan/status", [c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        c->requireDevice(q, storeId);
        // Reading the status changes nothing, and a store that has never scanned gets the full
        // allowance.
        return HttpResponse::json(200, scanStatus(scansUsed(c->db(), storeId)));
    });
}

void BridgesModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/standin/bridges", [c](HttpRequest& q) {
        const std::string host = q.header("Host").empty() ? std::string("127.0.0.1") : q.header("Host");
        ordered_json media = ordered_json::array();
        for (const auto& row : c->db().query("SELECT store_id, kind, file, content_type, bytes, device_id, created_at "
                                             "FROM bridges_media ORDER BY created_at, store_id, kind"))
            media.push_back({{"storeId", textOf(row[0])},
                             {"kind", textOf(row[1])},
                             {"url", "http://" + host + "/standin/bridges/media/" + textOf(row[2])},
                             {"contentType", textOf(row[3])},
                             {"bytes", intOf(row[4])},
                             {"deviceId", textOf(row[5])}});
        ordered_json scans = ordered_json::array();
        for (const auto& row : c->db().query("SELECT store_id, used FROM bridges_scans ORDER BY store_id")) {
            ordered_json entry{{"storeId", textOf(row[0])}};
            const ordered_json status = scanStatus(static_cast<int>(intOf(row[1])));
            // Copies the status members into the entry, so they stand beside the store id instead
            // of in an object of their own.
            for (const auto& [k, v] : status.items())
                entry[k] = v;
            scans.push_back(std::move(entry));
        }
        return HttpResponse::json(200, ordered_json{{"media", media}, {"scans", scans}});
    });
    r.get("/standin/bridges/media/<file>", [c](HttpRequest& q) {
        // The name is looked up in the table, and the path is built from the row's value. A
        // replaced image, whose name the row no longer holds, is a 404 like an unknown name.
        const auto row = c->db().queryOne("SELECT file, content_type FROM bridges_media WHERE file = ?", {q.params[0]});
        if (!row)
            throw HttpError(404, "unknown_media");
        std::ifstream in(std::filesystem::path(mediaDirectory(*c)) / textOf((*row)[0]), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of reading the file.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        HttpResponse r;
        r.status = 200;
        r.headers.set("Content-Type", textOf((*row)[1]));
        r.body = std::move(bytes);
        return r;
    });
}

} // namespace glimmerpad::standin
