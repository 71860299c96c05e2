// Camera acquisition over libcurl's blocking easy API: one handle for the whole run, so the
// connection to the camera is reused from frame to frame.
#include "acquisition.h"

#include "frame_buffer.h"
#include "operator_script.h"
#include "picture_files.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

extern char **environ;

char array_della_http_web_request[text_line_size];
char array_della_username[text_line_size];
char array_della_password[text_line_size];
uint8_t username_and_password = 1;
volatile std::sig_atomic_t stop_requested = 0;

namespace {

// No camera snapshot comes near this; a body that does is refused rather than held.
constexpr size_t max_body_size = 64u << 20;

long connect_timeout = connect_timeout_ms;
long request_timeout = request_timeout_ms;

// The body of the latest answer; cleared, never shrunk, so it stops growing once large enough.
std::vector<uint8_t> body;

size_t keep_body(char *data, size_t size, size_t count, void *)
{
    const size_t n = size * count;
    if (body.size() + n > max_body_size)
        return 0; // ends the transfer with a write error
    body.insert(body.end(), data, data + n);
    return n;
}

// Called by libcurl while it waits for the camera; a non-zero result abandons the transfer.
int abandon_when_stopping(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return stop_requested != 0;
}

// Copies `text` without its line end (CR, LF): a password may begin or end with spaces.
void without_line_end(const char *text, char (&out)[text_line_size])
{
    size_t end = strnlen(text, sizeof out - 1);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    std::memcpy(out, text, end);
    out[end] = '\0';
}

// Copies `text` without its line end and surrounding white space, which no URL holds.
void trimmed(const char *text, char (&out)[text_line_size])
{
    size_t first = 0;
    size_t end = strnlen(text, sizeof out - 1);
    while (first < end && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (end > first && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::memcpy(out, text + first, end - first);
    out[end - first] = '\0';
}

CURL *handle = nullptr;

CURL *camera()
{
    if (handle == nullptr) {
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        CURL *const h = initialised ? curl_easy_init() : nullptr;
        if (h == nullptr)
            return h;
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // time-outs must not rely on SIGALRM
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep_body);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, abandon_when_stopping);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        // Verification stays on whatever the certificate file says.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (::access(camera_certificate_path, F_OK) == 0) {
            curl_easy_setopt(h, CURLOPT_CAINFO, camera_certificate_path);
            curl_easy_setopt(h, CURLOPT_CAPATH, nullptr); // the system's authorities no more
        }
        handle = h;
    }
    return handle;
}

} // namespace

void close_camera_connection()
{
    curl_easy_cleanup(handle);
    handle = nullptr;
}

void set_acquisition_timeouts(long connect_ms, long request_ms)
{
    connect_timeout = connect_ms;
    request_timeout = request_ms;
}

bool acquire_frame()
{
    CURL *const handle = camera();
    if (handle == nullptr)
        device_lost();
    static char url[text_line_size], username[text_line_size], password[text_line_size];
    trimmed(array_della_http_web_request, url);
    curl_easy_setopt(handle, CURLOPT_URL, url);
    if (username_and_password != 0) {
        without_line_end(array_della_username, username);
        without_line_end(array_della_password, password);
        curl_easy_setopt(handle, CURLOPT_USERNAME, username);
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password);
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY); // Basic or Digest, as asked
    } else {
        curl_easy_setopt(handle, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(handle, CURLOPT_PASSWORD, nullptr);
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request_timeout);

    body.clear();
    long status = 0;
    const CURLcode result = curl_easy_perform(handle);
    // A stop asked for while the camera kept us waiting is no lost camera.
    if (stop_requested != 0)
        return false;
    if (result != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status >= 400)
        device_lost();

    uint32_t rows = 0, columns = 0;
    if (!decode_picture(body.data(), body.size(), matrice_rgb_24bpp_originale, rows, columns))
        device_lost();
    altezza = rows;
    larghezza = columns;
    return true;
}

void device_lost()
{
    // A missing script starts nothing; the process ends with 1 all the same.
    if (::access(device_lost_script_path, F_OK) == 0)
        start_operator_script(device_lost_script_path, environ);
    std::_Exit(1);
}
