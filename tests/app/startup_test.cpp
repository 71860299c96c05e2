// The program as a process: every start-up failure ends it with exit code 1 and writes
// nothing; a good start stays up, writes nothing, and ends cleanly when asked to close.
#include "local_server.h"
#include "program_process.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using scratch::Folder;
namespace fs = std::filesystem;

// Each case breaks one start-up input in a fresh folder. The program must then exit with 1, and
// the folder snapshot must be unchanged, including the parameter and credential files set up
// first.
TEST(Startup, EveryFailureEndsWithExitCodeOneAndWritesNothing)
{
    struct Case {
        const char *what;
        // A lambda without captures converts to this plain function pointer, so the cases can live
        // in a constant array.
        void (*prepare)(const fs::path &archive);
    };
    const Case cases[] = {
        {"no start-up picture", [](const fs::path &a) { fs::remove(a / "Connecting.jpg"); }},
        {"start-up picture is not a picture",
         [](const fs::path &a) { scratch::write_text(a / "Connecting.jpg", "not a picture"); }},
        {"empty start-up picture",
         [](const fs::path &a) { scratch::write_text(a / "Connecting.jpg", ""); }},
        {"no URL file", [](const fs::path &a) { fs::remove(a / "Http_Web_Request.txt"); }},
        {"empty URL file",
         [](const fs::path &a) { scratch::write_text(a / "Http_Web_Request.txt", ""); }},
        {"URL starts with a space",
         [](const fs::path &a) {
             scratch::write_text(a / "Http_Web_Request.txt", " http://127.0.0.1/x.jpg\n");
         }},
        {"URL starts with NUL",
         [](const fs::path &a) {
             // The length 11 keeps the leading NUL byte; built from the literal alone, the string
             // would stop at it and be empty.
             scratch::write_text(a / "Http_Web_Request.txt", std::string("\0http://x/\n", 11));
         }},
        {"no Resources_Archive at all", [](const fs::path &a) { fs::remove_all(a); }},
    };
    for (const Case &c : cases) {
        Folder folder("startup_fail");
        // A parameter file and credentials that must survive untouched.
        scratch::write_text(folder.archive() / "Combo_Box_Parameters.bin", std::string(80, '\x01'));
        scratch::write_text(folder.archive() / "Username.txt", "user\n");
        c.prepare(folder.archive());
        // The snapshot is taken after preparing the folder, so only what the program itself
        // changes is compared.
        const auto before = scratch::snapshot(folder.path);
        const pid_t pid = start_program(folder.path);
        EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(20)), 1) << c.what;
        EXPECT_EQ(scratch::snapshot(folder.path), before) << c.what;
    }
}

TEST(Startup, GoodStartStaysUpWritesNothingAndClosesOnRequest)
{
    DemoCamera camera;
    Folder folder("startup_good");
    scratch::write_text(folder.archive() / "Http_Web_Request.txt", camera.url() + "\n");
    const auto before = scratch::snapshot(folder.path);
    const pid_t pid = start_program(folder.path);
    // Two disarmed ticks at one frame per second: pictures are fetched, nothing is written.
    EXPECT_EQ(wait_for_exit(pid, std::chrono::milliseconds(2500)), -1);
    EXPECT_EQ(scratch::snapshot(folder.path), before);
    // A termination request closes the dialog the way "Chiudi" does.
    kill(pid, SIGTERM);
    // A clean close must give 0 and still leave the folder as it was before the start.
    EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(10)), 0);
    EXPECT_EQ(scratch::snapshot(folder.path), before);
}

// Each way of losing the camera must make the program exit with 1 and run Device_Lost.bat from the
// archive.
TEST(Startup, LostCameraStartsTheOperatorsScriptAndEndsWithOne)
{
    const struct {
        const char *what;
        std::vector<std::string> camera_options;
    } cases[] = {
        {"refused connection", {}},
        {"error status", {"--status", "404"}},
        {"credentials required", {"--user", "admin", "--password", "secret"}},
    };
    for (const auto &c : cases) {
        Folder folder("startup_lost");
        // Port 9 on the loopback has no camera started on it. This URL is kept only in the
        // refused-connection case.
        std::string url = "http://127.0.0.1:9/snapshot.jpg";
        // The camera lives until the end of the iteration, so it keeps serving while the program
        // runs.
        std::unique_ptr<DemoCamera> camera;
        if (!c.camera_options.empty()) {
            camera = std::make_unique<DemoCamera>(c.camera_options);
            url = camera->url();
        }
        scratch::write_text(folder.archive() / "Http_Web_Request.txt", url + "\n");
        // The script writes camera_lost.txt into the folder, which the test then looks for.
        scratch::write_text(folder.archive() / "Device_Lost.bat", "echo lost > camera_lost.txt\n");
        const pid_t pid = start_program(folder.path);
        EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(20)), 1) << c.what;
        // The script runs on its own; give it a moment.
        for (int k = 0; k < 100 && !fs::exists(folder.path / "camera_lost.txt"); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(fs::exists(folder.path / "camera_lost.txt")) << c.what;
        // A lost camera must not leave a saved picture in the archive.
        EXPECT_FALSE(fs::exists(folder.archive() / "Last_Image.jpg")) << c.what;
    }
}

} // namespace
