// Acquisition against real HTTP servers on 127.0.0.1: lighttpd with open, Basic and Digest
// paths, plus small servers of the test's own that refuse, stay silent or cut the body.
#include "acquisition.h"
#include "local_server.h"

#include "frame_buffer.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Each byte is i x 31 / 7 cut to 8 bits (i = 7 gives 31), a pattern that changes across the
// picture. A pitch of 0 means packed rows, and tjPixelSize gives 3 bytes a pixel for BGR and 1 for
// GRAY. The quality is 90.
Bytes jpeg_of(int width, int height, int pixel_format, int subsampling)
{
    Bytes pixels(size_t(width) * height * tjPixelSize[pixel_format]);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31 / 7);
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), width, 0, height, pixel_format, &jpeg, &size, subsampling,
                90, 0);
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

Bytes colour_jpeg(int width, int height) { return jpeg_of(width, height, TJPF_BGR, TJSAMP_420); }

// Decodes with TurboJPEG straight into packed BGR at the requested size, and tests compare the
// frame buffer with it byte for byte. Asking for a smaller size than the picture's lets TurboJPEG
// pick a scaling factor that fits.
Bytes reference_decode(const Bytes &jpeg, int width, int height)
{
    tjhandle handle = tjInitDecompress();
    Bytes out(size_t(width) * height * 3);
    tjDecompress2(handle, jpeg.data(), jpeg.size(), out.data(), width, 0, height, TJPF_BGR, 0);
    tjDestroy(handle);
    return out;
}

void write_file(const fs::path &path, const Bytes &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

using local_server::bound_socket;

// Frames served by the camera, by path under the document root.
struct Picture {
    const char *path;
    Bytes bytes;
};

class Acquisition : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the folder name keeps two runs of the suite from sharing files.
        root = fs::temp_directory_path() / ("orvex_acquisition_" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char *folder : {"www/open", "www/basic", "www/digest", "work/Resources_Archive"})
            fs::create_directories(root / folder);
        for (const Picture &p : pictures())
            write_file(root / "www" / p.path, p.bytes);
        write_text(root / "www/open/page.txt", "<html>not a picture</html>\n");
        // The plain backend reads user:password lines; the second password has a space before and
        // after it, and the spaces belong to it.
        write_text(root / "users", "camera:secret\nspaced: pass word \n");
        // The script runs in work, so its marker lands where marker() looks for it.
        write_text(root / "work/Resources_Archive/Device_Lost.bat", "echo lost > marker\n");

        // bound_socket fills in the port it bound. The configuration turns on socket activation,
        // so lighttpd serves on this inherited socket rather than binding its own.
        const int listening = bound_socket(port);
        const std::string r = root.string();
        write_text(root / "lighttpd.conf",
                   "server.document-root = \"" + r +
                       "/www\"\n"
                       "server.bind = \"127.0.0.1\"\n"
                       "server.port = " +
                       std::to_string(port) +
                       "\n"
                       "server.systemd-socket-activation = \"enable\"\n"
                       "server.errorlog = \"" +
                       r +
                       "/lighttpd.log\"\n"
                       "server.modules = ( \"mod_auth\", \"mod_authn_file\" )\n"
                       "auth.backend = \"plain\"\n"
                       "auth.backend.plain.userfile = \"" +
                       r +
                       "/users\"\n"
                       "auth.require = (\n"
                       "  \"/basic/\" => ( \"method\" => \"basic\", \"realm\" => \"camera\","
                       " \"require\" => \"valid-user\" ),\n"
                       "  \"/digest/\" => ( \"method\" => \"digest\", \"realm\" => \"camera\","
                       " \"require\" => \"valid-user\" ) )\n");
        // lighttpd takes over the listening socket, so requests wait in its queue until it runs.
        server = local_server::start_lighttpd((root / "lighttpd.conf").string(), listening);
        ::close(listening);
        // An assertion in a void function returns from it, so a failed start leaves server at or
        // below 0 and teardown kills nothing.
        ASSERT_GT(server, 0);
    }

    static void TearDownTestSuite()
    {
        // SIGTERM stops lighttpd, and waitpid reaps it before the folder is removed.
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        fs::remove_all(root);
    }

    static const std::vector<Picture> &pictures()
    {
        // A function-local static encodes each picture once, so the served bytes and the bytes the
        // tests decode for reference are the same.
        static const std::vector<Picture> all = {
            {"open/640x480.jpg", colour_jpeg(640, 480)},
            {"basic/640x480.jpg", colour_jpeg(640, 480)},
            {"digest/640x480.jpg", colour_jpeg(640, 480)},
            {"open/320x200.jpg", colour_jpeg(320, 200)},
            {"open/2048x1536.jpg", colour_jpeg(2048, 1536)},
            {"open/333x250.jpg", colour_jpeg(333, 250)},
            {"open/gray.jpg", jpeg_of(161, 90, TJPF_GRAY, TJSAMP_GRAY)},
        };
        return all;
    }

    static const Bytes &picture(const std::string &path)
    {
        for (const Picture &p : pictures())
            if (path == p.path)
                return p.bytes;
        // An unknown path gets an empty buffer.
        static const Bytes none;
        return none;
    }

    void SetUp() override
    {
        previous = fs::current_path();
        // Each test runs in work so that the relative Resources_Archive path of the acquisition
        // code resolves into the tree made above.
        fs::current_path(root / "work");
        fs::remove(marker());
        // Bytes still 0xAB after a decode show which part of the buffer was left alone.
        std::fill_n(matrice_rgb_24bpp_originale, frame_buffer_size, uint8_t(0xAB));
        altezza = larghezza = 0;
        set_acquisition_timeouts(connect_timeout_ms, request_timeout_ms);
    }
    void TearDown() override { fs::current_path(previous); }

    static fs::path marker() { return root / "work/marker"; }

    // Points the camera globals at a URL the way start-up leaves them: first lines, line ends kept.
    static void camera(const std::string &url, const char *username = nullptr,
                       const char *password = nullptr)
    {
        // The URL ends in a newline, as fgets leaves it, so the acquisition's trimming is
        // exercised on every test.
        std::snprintf(array_della_http_web_request, sizeof array_della_http_web_request, "%s\n",
                      url.c_str());
        username_and_password = username != nullptr;
        std::snprintf(array_della_username, sizeof array_della_username, "%s",
                      username ? username : "");
        std::snprintf(array_della_password, sizeof array_della_password, "%s",
                      password ? password : "");
    }
    static std::string url(const std::string &path, int on_port = port)
    {
        return "http://127.0.0.1:" + std::to_string(on_port) + "/" + path;
    }

    // The device-lost script leaves its marker after the process has gone.
    static bool marker_appears()
    {
        // Polls for up to 500 x 10 ms, five seconds.
        for (int i = 0; i < 500 && !fs::exists(marker()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(marker());
    }

    static Bytes frame_prefix(size_t n)
    {
        return Bytes(matrice_rgb_24bpp_originale, matrice_rgb_24bpp_originale + n);
    }

    // The root, port and server pid are static so the whole suite shares one lighttpd.
    static inline fs::path root;
    static inline int port = 0;
    static inline pid_t server = 0;
    fs::path previous;
};

TEST_F(Acquisition, ColourFrameSetsTheSizeAndRewritesExactlyItsBytes)
{
    const Bytes big = reference_decode(picture("open/640x480.jpg"), 640, 480);
    camera(url("open/640x480.jpg"));
    acquire_frame();
    EXPECT_EQ(altezza, 480u);
    EXPECT_EQ(larghezza, 640u);
    // 640 x 480 pixels of 3 bytes each are 921600 bytes, and every byte past them must still hold
    // the fill.
    EXPECT_EQ(frame_prefix(921600), big);
    EXPECT_TRUE(std::all_of(matrice_rgb_24bpp_originale + 921600,
                            matrice_rgb_24bpp_originale + frame_buffer_size,
                            [](uint8_t b) { return b == 0xAB; }));

    // A smaller frame next rewrites only its own bytes; the older ones stay beyond it.
    camera(url("open/320x200.jpg"));
    acquire_frame();
    EXPECT_EQ(altezza, 200u);
    EXPECT_EQ(larghezza, 320u);
    const Bytes now = frame_prefix(921600);
    // The 320 x 200 frame holds 192000 bytes. The bytes from there to 921600 must still be those
    // of the 640 x 480 frame.
    EXPECT_EQ(Bytes(now.begin(), now.begin() + 192000),
              reference_decode(picture("open/320x200.jpg"), 320, 200));
    EXPECT_TRUE(std::equal(now.begin() + 192000, now.end(), big.begin() + 192000));
}

TEST_F(Acquisition, CredentialsAnswerBasicAndDigestAndAreHarmlessWithoutAuth)
{
    // Files read with fgets keep their line end, which goes; spaces are part of a password.
    struct Case {
        const char *path, *username, *password;
    };
    // An open path given credentials still answers. LF and CRLF line ends are both dropped, but
    // the spaces around the second password are kept.
    for (const Case &c : {Case{"open/640x480.jpg", "camera\n", "secret\n"},
                          Case{"basic/640x480.jpg", "camera\n", "secret\n"},
                          Case{"digest/640x480.jpg", "camera\r\n", "secret\r\n"},
                          Case{"basic/640x480.jpg", "camera", "secret"},
                          Case{"basic/640x480.jpg", "spaced\r\n", " pass word \r\n"}}) {
        SCOPED_TRACE(c.path);
        altezza = larghezza = 0;
        camera(url(c.path), c.username, c.password);
        acquire_frame();
        EXPECT_EQ(altezza, 480u);
        EXPECT_EQ(larghezza, 640u);
        EXPECT_EQ(frame_prefix(921600), reference_decode(picture(c.path), 640, 480));
    }
    // Spaces before the URL and a space with CRLF after it must all be trimmed before the request.
    std::snprintf(array_della_http_web_request, sizeof array_della_http_web_request, "  %s \r\n",
                  url("open/640x480.jpg").c_str());
    username_and_password = 0;
    acquire_frame(); // the same handle, a third path in a row
    EXPECT_EQ(larghezza, 640u);
}

TEST_F(Acquisition, AnyPictureDecodesToPackedBgrWithinTheBuffer)
{
    struct Case {
        const char *path;
        // 2048 x 1536 at 3/4 scale gives 1536 x 1152.
        uint32_t rows, columns; // 2048 x 1536 is scaled by 3/4 at decode time to fit
    };
    for (const Case &c : {Case{"open/2048x1536.jpg", 1152, 1536},
                          Case{"open/333x250.jpg", 250, 333}, Case{"open/gray.jpg", 90, 161}}) {
        SCOPED_TRACE(c.path);
        std::fill_n(matrice_rgb_24bpp_originale, frame_buffer_size, uint8_t(0xAB));
        camera(url(c.path));
        acquire_frame();
        ASSERT_EQ(altezza, c.rows);
        ASSERT_EQ(larghezza, c.columns);
        const size_t n = size_t(c.rows) * c.columns * 3;
        EXPECT_EQ(frame_prefix(n), reference_decode(picture(c.path), int(c.columns), int(c.rows)));
        // The first byte past the decoded frame must still hold the fill.
        EXPECT_EQ(matrice_rgb_24bpp_originale[n], 0xAB);
    }
    // Byte 1500 starts pixel 500 of the 161-wide grey frame, at row 3, column 17.
    const uint8_t *p = matrice_rgb_24bpp_originale + 3 * 500; // grayscale: three equal bytes
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
}

// A server of our own that answers each connection with `answer`, then closes it.
class CannedServer {
public:
    // port is declared before fd and starts at 0, so bound_socket's write to it comes after its
    // own initialiser; with port declared after fd, that initialiser would reset it to 0.
    explicit CannedServer(std::string answer) : fd(bound_socket(port)), reply(std::move(answer))
    {
        worker = std::thread([this] {
            for (;;) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0)
                    return;
                char request[4096];
                std::string seen;
                // Reads until the blank line that ends the headers, so the reply comes only after
                // a full request. A closed or failed read stops the wait early.
                while (seen.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(client, request, sizeof request, 0);
                    if (n <= 0)
                        break;
                    seen.append(request, size_t(n));
                }
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    ~CannedServer()
    {
        ::shutdown(fd, SHUT_RDWR); // wakes the accept
        worker.join();
        ::close(fd);
    }
    int port = 0;

private:
    int fd;
    std::string reply;
    std::thread worker;
};

TEST_F(Acquisition, EveryFailureRunsTheDeviceLostScriptAndExitsWith1)
{
    const Bytes &jpeg = picture("open/640x480.jpg");
    // The headers announce the whole picture but only half follows before the connection closes.
    const std::string cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    CannedServer truncated("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                           std::to_string(jpeg.size()) + "\r\n\r\n" + cut);
    // An error status with a perfectly good picture behind it: the status alone must decide.
    CannedServer server_error(
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: " + std::to_string(jpeg.size()) +
        "\r\n\r\n" + std::string(jpeg.begin(), jpeg.end()));
    int silent_port = 0;
    // The kernel completes connections into the backlog, but nothing reads them or answers.
    const int silent = bound_socket(silent_port); // accepts, never answers
    int refused_port = 0;
    // false leaves the socket without listen, so connecting to it is refused.
    const int refused = bound_socket(refused_port, false); // bound, not listening: refuses

    struct Case {
        const char *what;
        std::string url;
        const char *username, *password;
    };
    const Case cases[] = {
        {"wrong password, Basic (401)", url("basic/640x480.jpg"), "camera", "wrong"},
        {"wrong password, Digest (401)", url("digest/640x480.jpg"), "camera", "wrong"},
        {"a password's spaces dropped (401)", url("basic/640x480.jpg"), "spaced", "pass word"},
        {"no credentials for a camera that needs them", url("basic/640x480.jpg"), nullptr, nullptr},
        {"wrong path (404)", url("open/missing.jpg"), nullptr, nullptr},
        {"error status with a picture body (503)", url("", server_error.port), nullptr, nullptr},
        {"a body that is not a picture", url("open/page.txt"), nullptr, nullptr},
        {"connection refused", url("a.jpg", refused_port), nullptr, nullptr},
        {"truncated body", url("", truncated.port), nullptr, nullptr},
        {"no answer (time-out)", url("", silent_port), nullptr, nullptr},
        {"not an HTTP URL", "file://" + (root / "www/open/640x480.jpg").string(), nullptr, nullptr},
    };
    // The arguments are the connect and request time-outs in milliseconds.
    set_acquisition_timeouts(1000, 500); // the silent camera would otherwise take 15 s
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(marker());
        camera(c.url, c.username, c.password);
        // EXPECT_EXIT runs acquire_frame in a child process. The script keeps running after the
        // child exits, so marker_appears waits for its marker.
        EXPECT_EXIT(acquire_frame(), ::testing::ExitedWithCode(1), "");
        EXPECT_TRUE(marker_appears());
    }
    ::close(silent);
    ::close(refused);
}

TEST_F(Acquisition, MissingScriptStillEndsWithExitCode1)
{
    const fs::path script = root / "work/Resources_Archive/Device_Lost.bat";
    // With the script moved away, both the failing acquisition and device_lost itself must still
    // exit with 1.
    fs::rename(script, root / "work/kept.bat");
    camera(url("open/missing.jpg"));
    EXPECT_EXIT(acquire_frame(), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(device_lost(), ::testing::ExitedWithCode(1), "");
    fs::rename(root / "work/kept.bat", script);
    // Once the script is back in place, a short wait and no marker show that no run of it was left
    // pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Acquisition, AStopAbandonsAStalledRequestWithoutTheDeviceLostScript)
{
    int silent_port = 0;
    const int silent = bound_socket(silent_port); // accepts, never answers
    camera(url("", silent_port));
    set_acquisition_timeouts(60000, 60000); // only the stop can end this request
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The write from this thread is the only thing that can end the request within its
        // 60-second time-outs.
        stop_requested = 1;
    });
    const bool acquired = acquire_frame();
    stopper.join();
    // stop_requested is cleared so the later tests acquire as normal.
    stop_requested = 0;
    ::close(silent);
    EXPECT_FALSE(acquired);
    // A stopped request leaves the size at 0 and the first buffer byte at its fill, and runs no
    // script.
    EXPECT_EQ(altezza, 0u);
    EXPECT_EQ(matrice_rgb_24bpp_originale[0], 0xAB);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(marker()));
}

// An HTTPS camera with a self-signed certificate, served by openssl's own small web server.
TEST_F(Acquisition, ACameraCertificateFileIsTheOneAuthorityTrusted)
{
    const fs::path tls = root / "tls";
    fs::create_directories(tls);
    fs::copy_file(root / "www/open/640x480.jpg", tls / "snapshot.jpg");
    const auto make_certificate = [&](const std::string &name) {
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
            (tls / (name + ".key")).string() + " -out " + (tls / (name + ".pem")).string() +
            " 2>/dev/null";
        return std::system(command.c_str()) == 0;
    };
    ASSERT_TRUE(make_certificate("camera"));
    ASSERT_TRUE(make_certificate("stranger"));

    // Without -quiet it says "ACCEPT 127.0.0.1:PORT" once it listens.
    ServerProcess server({"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:0", "-cert",
                          "camera.pem", "-key", "camera.key"},
                         "ACCEPT 127.0.0.1:", tls.string());
    ASSERT_GT(server.port, 0);
    const int tls_port = server.port;

    // The certificate file is taken when a connection is opened; each refused case runs in a
    // child process of its own, which opens its own.
    camera("https://127.0.0.1:" + std::to_string(tls_port) + "/snapshot.jpg");
    const fs::path trusted = root / "work/Resources_Archive/Camera_Certificate.pem";
    // Closing here makes the next acquisition open a new connection, which reads the certificate
    // file anew.
    close_camera_connection();
    // With no certificate file the system's authorities are used, and they do not trust the
    // self-signed camera.
    EXPECT_EXIT(acquire_frame(), ::testing::ExitedWithCode(1), "") << "the system's authorities";
    fs::copy_file(tls / "stranger.pem", trusted);
    EXPECT_EXIT(acquire_frame(), ::testing::ExitedWithCode(1), "") << "another certificate";
    fs::copy_file(tls / "camera.pem", trusted, fs::copy_options::overwrite_existing);
    // This runs in the test process itself, so its connection stays open until it is closed below.
    EXPECT_TRUE(acquire_frame());
    close_camera_connection(); // the next test's camera is trusted as the system says
    EXPECT_EQ(larghezza, 640u);
    EXPECT_EQ(frame_prefix(921600), reference_decode(picture("open/640x480.jpg"), 640, 480));

    // Removing the file leaves the next suite's working folder without a trusted certificate.
    fs::remove(trusted);
}

} // namespace
