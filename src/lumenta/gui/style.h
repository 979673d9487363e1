#pragma once

// The window's brand colours and the application-wide style sheet.

#include <string_view>

namespace lumenta::gui {

inline constexpr std::string_view NAVY = "#1F3864";
inline constexpr std::string_view NAVY_DARK = "#16294A";
inline constexpr std::string_view GOLD = "#B8963E";
inline constexpr std::string_view CREAM = "#FAF7F0";
inline constexpr std::string_view GREY = "#595959";
inline constexpr std::string_view ORVEL_BLUE = "#0080FF";
inline constexpr std::string_view ORVEL_ORANGE = "#FF8041";
inline constexpr std::string_view INK = "#10233D";

// The style sheet that the application applies to every window and dialog. Widgets are
// matched by object name, by the dynamic property "class" ("linkbtn", "dropTitle",
// "dropInfo") and by a drop zone's properties "active" and "filled" ("true"/"false"). Rules
// stand in a fixed order: a later rule wins over an earlier one of the same weight, so a
// filled zone with a file dragged over it keeps the solid border on the light background.
extern const std::string_view STYLESHEET;

}  // namespace lumenta::gui
