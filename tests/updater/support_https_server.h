#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace lumenta::test {

// A local HTTPS server (tests/updater/https_server.py under Debian's python3) with a
// certificate for the host name "localhost" only, signed by a certificate authority made
// for the test. Files to serve go under root().
class HttpsServer {
  public:
    // Makes the certificates in `folder` and starts the server; throws when it cannot.
    explicit HttpsServer(const std::filesystem::path& folder);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // "https://localhost:PORT" + path.
    std::string url(const std::string& path) const;
    // The same server addressed by its IP address, which the certificate does not name.
    std::string ip_url(const std::string& path) const;
    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& ca_file() const { return ca_file_; }
    // The user agents of the requests so far, one a line.
    std::string agents() const;

  private:
    std::filesystem::path folder_, root_, ca_file_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Writes `content` to `path` (binary).
void write_file(const std::filesystem::path& path, const std::string& content);

// Lower-case hexadecimal SHA-256 of `content`, computed with the openssl command.
std::string sha256_hex(const std::filesystem::path& file);

}  // namespace lumenta::test
