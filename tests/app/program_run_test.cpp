// The running program as a process: a stop request while the camera stalls, a read-only or
// full disk under the armed cycle, and a password that never leaves the program.
#include "local_server.h"
#include "program_process.h"
#include "scratch_folder.h"

#include "parameters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

using scratch::Folder;
namespace fs = std::filesystem;

std::string url_of(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/a.jpg"; }

// A camera that answers every request with the same picture and counts the requests.
class CountingCamera {
public:
    CountingCamera() : fd(local_server::bound_socket(port))
    {
        QImage image(640, 480, QImage::Format_RGB888);
        image.fill(QColor(120, 140, 160));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        reply = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\n"
                "Content-Length: " +
                std::to_string(jpeg.size()) + "\r\n\r\n" + jpeg.toStdString();
        worker = std::thread([this] {
            for (;;) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0)
                    return;
                std::string seen;
                char chunk[4096];
                while (seen.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                    if (n <= 0)
                        break;
                    seen.append(chunk, size_t(n));
                }
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(client);
                ++requests;
            }
        });
    }
    ~CountingCamera()
    {
        ::shutdown(fd, SHUT_RDWR); // wakes the accept
        worker.join();
        ::close(fd);
    }
    std::string url() const { return url_of(port); }

    int port = 0;
    std::atomic<int> requests{0};

private:
    int fd;
    std::string reply;
    std::thread worker;
};

// Parameters for a busy armed run: 10 frames per second, armed after 1 s.
void write_busy_parameters(const fs::path &archive)
{
    Lettura_Dei_Parametri("/nonexistent/Combo_Box_Parameters.bin");
    frames_per_secondo = 10;
    attivazione_iniziale = 1;
    ASSERT_TRUE(Scrittura_Dei_Parametri((archive / "Combo_Box_Parameters.bin").c_str()));
}

TEST(ProgramRun, AStopRequestWhileTheCameraStallsEndsLikeChiudi)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Folder folder("stalled");
        int port = 0;
        const int silent = local_server::bound_socket(port); // takes the request and never answers
        scratch::write_text(folder.archive() / "Http_Web_Request.txt", url_of(port) + "\n");
        scratch::write_text(folder.archive() / "Device_Lost.bat", "echo lost > camera_lost.txt\n");
        const pid_t pid = start_program(folder.path);

        pollfd waiting{silent, POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 20000), 1) << "no request came";
        const int request = ::accept(silent, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, signal);
        // Well before the 15 s request time-out, which would end it with 1 and the script.
        EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(10)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(fs::exists(folder.path / "camera_lost.txt"));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(request);
        ::close(silent);
    }
}

// Resources_Archive made read-only for the program alone: a read-only bind mount in a mount
// namespace of its own, or, for a user other than root, the folder's permissions.
int read_only_archive()
{
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("Resources_Archive", "Resources_Archive", nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, "Resources_Archive", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) ==
            0)
        return 0;
    if (::geteuid() != 0 && ::chmod("Resources_Archive", 0555) == 0)
        return 0;
    return 77;
}

// A full disk: writes past a file size of 0 fail as they would with no space left, once the
// signal that would otherwise end the program is ignored (an ignored signal stays ignored
// across exec).
int full_disk()
{
    const rlimit none{0, 0};
    std::signal(SIGXFSZ, SIG_IGN);
    return ::setrlimit(RLIMIT_FSIZE, &none) == 0 ? 0 : 77;
}

TEST(ProgramRun, AReadOnlyOrFullDiskNeitherStopsNorSlowsTheArmedCycle)
{
    const struct {
        const char *what;
        int (*confine)();
    } cases[] = {{"read-only Resources_Archive", read_only_archive}, {"full disk", full_disk}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scratch::application();
        CountingCamera camera;
        Folder folder("hostile_disk");
        scratch::write_text(folder.archive() / "Http_Web_Request.txt", camera.url() + "\n");
        write_busy_parameters(folder.archive());
        const auto before = scratch::snapshot(folder.path);
        const pid_t pid = start_program(folder.path, ORVEX_BIN_DIR "/orvex", {}, c.confine);
        const int early = wait_for_exit(pid, std::chrono::seconds(4));
        ::chmod(folder.archive().c_str(), 0755);
        if (early == 77)
            GTEST_SKIP() << "this machine lets the test make no " << c.what;
        ASSERT_EQ(early, -1) << "the program ended";
        // About 37 frames in 4 s at 10 a second, 30 of them armed and each failing to write the
        // latest image; a cycle stalled on the disk would show far fewer.
        EXPECT_GE(camera.requests.load(), 15);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(10)), 0);
        EXPECT_EQ(scratch::snapshot(folder.path), before) << "a file written or left behind";
    }
}

TEST(ProgramRun, ThePasswordLeavesNoTraceInCommandLinesEnvironmentsOrFiles)
{
    const std::string password = "pass Orvex-7391 "; // spaces inside and at the end are part of it
    const std::string mark = "Orvex-7391";
    scratch::application();
    auto camera = std::make_unique<DemoCamera>(
        std::vector<std::string>{"--user", "admin", "--password", password});
    Folder folder("secrets");
    // Each file begins with the byte-order mark an editor may write.
    const std::string bom = "\xEF\xBB\xBF";
    scratch::write_text(folder.archive() / "Http_Web_Request.txt", bom + camera->url() + "\r\n");
    scratch::write_text(folder.archive() / "Username.txt", bom + "admin\r\n");
    scratch::write_text(folder.archive() / "Password.txt", bom + password + "\r\n");
    write_busy_parameters(folder.archive());
    // The script records its own command line and environment.
    scratch::write_text(folder.archive() / "Device_Lost.bat",
                        "tr '\\0' ' ' < /proc/$$/cmdline > script_command_line.txt\n"
                        "env > script_environment.txt\n"
                        "echo lost > camera_lost.txt\n");
    const pid_t pid = start_program(folder.path);
    // Still up after 2.5 s: the camera took the credentials, and the armed frames were written.
    ASSERT_EQ(wait_for_exit(pid, std::chrono::milliseconds(2500)), -1);
    const fs::path process = "/proc/" + std::to_string(pid);
    EXPECT_EQ(scratch::read_bytes(process / "cmdline").find(mark), std::string::npos);
    EXPECT_EQ(scratch::read_bytes(process / "environ").find(mark), std::string::npos);

    camera.reset(); // the camera goes away: the program starts the script and ends
    EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(20)), 1);
    for (int k = 0; k < 250 && !fs::exists(folder.path / "camera_lost.txt"); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(folder.path / "camera_lost.txt"));
    EXPECT_TRUE(fs::exists(folder.archive() / "Last_Image.jpg"));
    EXPECT_NE(scratch::read_bytes(folder.path / "script_command_line.txt").find("Device_Lost"),
              std::string::npos);
    EXPECT_NE(scratch::read_bytes(folder.path / "script_environment.txt").find("PATH"),
              std::string::npos);
    for (const auto &[name, contents] : scratch::snapshot(folder.path)) {
        if (name != "Resources_Archive/Password.txt") {
            EXPECT_EQ(contents.find(mark), std::string::npos) << name;
        }
    }
}

} // namespace
