#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lumenta/branding/version.h"  // PROGRAM_VERSION, generated from the project version

namespace lumenta::branding {

inline constexpr std::string_view PRODUCT = "ParaLoom\u00AE";
// The product name without its registered sign, split where the wordmark changes colour.
inline constexpr std::string_view PRODUCT_WORD_1 = "Para";
inline constexpr std::string_view PRODUCT_WORD_2 = "Loom";

inline constexpr std::string_view COMPANY = "ORVEL Projektentwicklung GmbH";
inline constexpr std::string_view COMPANY_ADDRESS = "Mustergasse 12, 1010 Wien";
inline constexpr std::string_view COMPANY_FN = "FN 512345 k";
inline constexpr std::string_view COMPANY_COURT = "Handelsgericht Wien";
inline constexpr std::string_view COMPANY_WEB = "paraloom.example";

inline constexpr std::string_view URL_TERMS = "https://paraloom.example/lizenz";
inline constexpr std::string_view URL_PRIVACY = "https://paraloom.example/datenschutz";
inline constexpr std::string_view URL_IMPRINT = "https://paraloom.example/impressum";
inline constexpr std::string_view URL_WEBSITE = "https://paraloom.example";

inline constexpr std::string_view LOGO_FULL = "orvel-logo-512.jpg";
inline constexpr std::string_view LOGO_ICO = "orvel-mark.ico";

// "{COMPANY} · {COMPANY_ADDRESS} · {COMPANY_FN}, {COMPANY_COURT} · {COMPANY_WEB}"
const std::string& COMPANY_LINE();

// Full path of an asset file: <folder of the running executable>/lumenta/assets/<name> when
// that file exists, otherwise the file in the source tree's assets folder (existing or not).
std::filesystem::path asset_path(std::string_view name);

}  // namespace lumenta::branding
