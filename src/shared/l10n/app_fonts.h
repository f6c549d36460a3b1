#pragma once

namespace glimmerpad {

enum class AppLanguage;

// The two families every text style names; Chinese glyphs come from their substitutions.
inline constexpr const char* sansFamily = "Inter";
inline constexpr const char* displayFamily = "Fraunces";

// The application's typefaces: Inter (installed with the system), Fraunces for the display
// styles (shipped in the module's resources) and Noto CJK for Chinese text, whose regional
// glyph forms follow the active language.
class AppFonts {
public:
    // Registers the bundled faces once; safe to call again.
    static void ensureLoaded();
    // Makes the Chinese fallback of both families the Traditional or the Simplified face.
    static void applyLanguage(AppLanguage language);
};

} // namespace glimmerpad
