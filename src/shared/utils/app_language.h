#pragma once

namespace glimmerpad::utils {

// Which of the three catalogues is active; shared texts pick their language by it, never by QLocale.
enum class AppLanguage { english, traditionalChinese, simplifiedChinese };

} // namespace glimmerpad::utils
