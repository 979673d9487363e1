#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lumenta/appendix/proof.h"

namespace lumenta::verify {

// The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits. Throws
// std::runtime_error with a German message when the file cannot be read.
std::string sha256_file(const std::filesystem::path& file);

// The fingerprint of an input: `file` is read, `shown` gives the name shown (its last
// component), `format` the reader's name of the format.
appendix::InputEvidence input_evidence(const std::filesystem::path& file,
                                       const std::filesystem::path& shown, std::string_view format);

}  // namespace lumenta::verify
