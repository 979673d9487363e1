#pragma once

// The two documents of a run: checked before anything is converted or read, read with one
// message pattern for every failure, and the --json target checked against them.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lumenta/extract/extract.h"

namespace lumenta::cli {

enum class Role { old_document, new_document };

// "Ursprungsdokument" or "Vergleichsdokument".
std::string_view role_name(Role role);

// A document that cannot be read. what() is
// `{Ursprungsdokument|Vergleichsdokument} "{path as typed}" kann nicht gelesen werden: {cause}`
// with the cause in German: the reader's own message, or one of ours.
class ReadError : public std::runtime_error {
  public:
    ReadError(Role role, const std::string& typed, std::string_view cause);
};

// Throws ReadError unless `typed` names an existing file that may be opened for reading.
void check_input(Role role, const std::string& typed);

// extract() of `working` (the typed path or a converted copy of it), every failure given as
// a ReadError naming the typed path. A DOC that no converter could turn into a DOCX although
// one is installed is reported as damaged or password-protected.
extract::ExtractedDocument read_input(Role role, const std::filesystem::path& working,
                                      const std::string& typed);

// Why `json` cannot be the --json target of a run comparing `alt` and `neu` (its folder is
// missing or not writable, it is a folder, or it is one of the documents, also through a
// link); nothing when it can.
std::optional<std::string> json_target_problem(const std::string& json, const std::string& alt,
                                               const std::string& neu);

}  // namespace lumenta::cli
