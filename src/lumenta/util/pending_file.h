#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "lumenta/util/cleanup_registry.h"

namespace lumenta::util {

// A file that cannot be created, written or put in place; what() is the message for the user:
// "Datei kann nicht geschrieben werden: {target} ({cause})".
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What commit() does when something (a file, a folder, a link) already exists under the
// target's name.
enum class IfTaken {
    replace,      // replace it in one step (the name given is used exactly)
    next_number,  // keep it: take "{stem} (2){ext}", "{stem} (3){ext}", ... the first free name
};

// A result written beside its target and put in place only when it is complete ("write
// beside, then rename"): nobody ever sees a partial file under the target's name.
//
// The constructor creates an empty hidden file in the target's folder (temporary_sibling);
// the writer fills temp_path() by any means, then calls commit(). Until then the file is
// recorded for clean-up on a terminating signal (cleanup_registry.h), and the destructor
// removes it unless commit() succeeded. With IfTaken::next_number the name is claimed
// atomically (rename without replacing), so two writers at the same time never end up under
// one name, and a name taken by the time of commit() moves on to the next number.
class PendingFile {
  public:
    // Throws WriteError when the temporary file cannot be created (missing or read-only
    // folder, ...).
    PendingFile(std::filesystem::path target, IfTaken if_taken);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temp_path() const { return temp_; }

    // Replaces the temporary file's content by `bytes`. Throws WriteError.
    void write(std::string_view bytes) const;

    // Flushes the temporary file to disk and moves it to its final name, which it returns:
    // the target itself, or with IfTaken::next_number the numbered name actually claimed.
    // Call at most once. Throws WriteError (the temporary file is then removed).
    std::filesystem::path commit();

  private:
    [[noreturn]] void fail(std::string_view cause);

    std::filesystem::path target_;
    std::filesystem::path temp_;
    IfTaken if_taken_;
    bool committed_ = false;
    LeftoverTicket ticket_;
};

}  // namespace lumenta::util
