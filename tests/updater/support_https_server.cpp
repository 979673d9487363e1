/*
 * Creates a throwaway certificate authority and a server certificate with the openssl command,
 * then runs a Python HTTPS server as a child process. The constructor does all of this in order:
 * authority, signing request, signed certificate, process, port. The child reports its port
 * through a file in the shared folder, and the URL methods use that number. The destructor stops
 * the child and waits for it.
 */
#include "support_https_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lumenta/platform/process.h"

extern char** environ;

namespace lumenta::test {

namespace fs = std::filesystem;

namespace {

// Runs openssl with the given arguments and throws with its error output on failure, so a failed
// step stops the constructor.
void openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = platform::run_process(argv);
    if (!result.ok()) {
        throw std::runtime_error("openssl failed: " + result.err + result.error);
    }
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

void write_file(const fs::path& path, const std::string& content) {
    // Lets callers name files in folders that do not exist yet.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string sha256_hex(const fs::path& file) {
    const auto result = platform::run_process({"openssl", "dgst", "-sha256", "-r", file.string()});
    if (!result.ok()) {
        throw std::runtime_error("openssl dgst failed");
    }
    // With -r the digest comes first on the line: 256 bits are 64 hex digits, and the file name
    // after them is cut off.
    return result.out.substr(0, 64);
}

HttpsServer::HttpsServer(const fs::path& folder)
    : folder_(folder), root_(folder / "www"), ca_file_(folder / "ca.pem") {
    // Creates `folder` as well, which the openssl output files below need.
    fs::create_directories(root_);
    const auto p = [&](const char* name) { return (folder_ / name).string(); };
    // Shared by both keys. -nodes leaves them unencrypted, so nothing asks for a passphrase.
    const std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt",
                                             "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> ca = {"req", "-x509"};
    ca.insert(ca.end(), ec_key.begin(), ec_key.end());
    ca.insert(ca.end(), {"-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "2", "-subj",
                         "/CN=ParaLoom Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                         "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    openssl(ca);
    std::vector<std::string> csr = {"req"};
    csr.insert(csr.end(), ec_key.begin(), ec_key.end());
    csr.insert(csr.end(),
               {"-keyout", p("server.key"), "-out", p("server.csr"), "-subj", "/CN=localhost"});
    openssl(csr);
    // The only name is DNS:localhost, with no IP entry, which is why a client that checks names
    // refuses ip_url().
    write_file(folder_ / "server.ext",
               "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
               "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature\n");
    openssl({"x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
             "-CAcreateserial", "-out", p("server.pem"), "-days", "2", "-extfile",
             p("server.ext")});

    const std::string script = std::string(PARALOOM_SOURCE_DIR) + "/tests/updater/https_server.py";
    const fs::path portfile = folder_ / "port";
    std::vector<std::string> args = {"/usr/bin/python3", script,         p("server.pem"),
                                     p("server.key"),    root_.string(), portfile.string()};
    // posix_spawn takes mutable pointers ended by a null. They point into `args`, which must stay
    // unchanged until the call.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start the test server");
    }
    // Waits at most 200 x 50 ms = 10 s for the port file, the sign that the server is up.
    for (int i = 0; i < 200 && !fs::exists(portfile); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!fs::exists(portfile)) {
        throw std::runtime_error("the test server did not start");
    }
    port_ = std::stoi(read_file(portfile));
}

HttpsServer::~HttpsServer() {
    // The check matters: kill with -1, the initial value, would signal every process it may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child, so it is gone before the caller removes the folder.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string HttpsServer::url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port_) + path;
}

std::string HttpsServer::ip_url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::string HttpsServer::agents() const {
    return read_file(folder_ / "agents.txt");
}

}  // namespace lumenta::test
