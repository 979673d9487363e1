#include <curl/curl.h>

#include <memory>
#include <string>

#include "lumenta/updater/detail.h"

namespace lumenta::updater::detail {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// libcurl's process-wide set-up, done once and before the first handle on any thread
// (a function-local static is initialised exactly once, also under concurrent first calls).
bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct Transfer {
    CURL* handle;
    const HttpRequest* request;
    bool stopped = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    curl_off_t length = -1;
    if (curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) !=
            CURLE_OK ||
        length < 0) {
        length = 0;
    }
    bool go_on = false;
    try {
        go_on = transfer->request->on_block(std::string_view(data, bytes),
                                            static_cast<std::uint64_t>(length));
    } catch (...) {
        go_on = false;
    }
    if (!go_on) {
        transfer->stopped = true;
        return 0;  // anything but `bytes` makes libcurl end the transfer
    }
    return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    const auto* stop = transfer->request->connection.stop;
    return stop != nullptr && stop->load() ? 1 : 0;  // non-zero aborts the transfer
}

// Sets every option of one request; false when libcurl refuses one of them.
bool configure(CURL* handle, const HttpRequest& request, Transfer& transfer) {
    const auto seconds = [](std::chrono::seconds s) { return static_cast<long>(s.count()); };
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 5L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!request.connection.ca_file.empty()) {
        set(CURLOPT_CAINFO, request.connection.ca_file.c_str());
    }
    set(CURLOPT_USERAGENT, USER_AGENT.data());
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM: safe on any thread
    set(CURLOPT_CONNECTTIMEOUT, seconds(request.connection.read_timeout));
    // A transfer that receives less than one byte per second for read_timeout seconds, that
    // is, one that waits that long for its next bytes, is ended.
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, seconds(request.connection.read_timeout));
    set(CURLOPT_TIMEOUT, seconds(request.total_timeout));
    set(CURLOPT_BUFFERSIZE, 65536L);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    if (request.connection.stop != nullptr) {
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &on_progress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    }
    return ok;
}

}  // namespace

HttpOutcome http_get(const HttpRequest& request) {
    if (!curl_ready() || !request.on_block) {
        return HttpOutcome::failed;
    }
    const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) {
        return HttpOutcome::failed;
    }
    Transfer transfer{handle.get(), &request};
    if (!configure(handle.get(), request, transfer)) {
        return HttpOutcome::failed;
    }
    const CURLcode code = curl_easy_perform(handle.get());
    if (transfer.stopped) {
        return HttpOutcome::stopped;
    }
    return code == CURLE_OK ? HttpOutcome::complete : HttpOutcome::failed;
}

}  // namespace lumenta::updater::detail
