// The intruder alarm's files and script. Both pictures are replaced whole; the script is started
// like the device-lost one and never waited for, so a hanging script holds up nothing.
#include "intruder_alarm_action.h"

#include "frame_buffer.h"
#include "intruder_alarm.h"
#include "operator_script.h"
#include "picture_files.h"
#include "resources_archive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace {

// Set when this frame raised the alarm: the variables the script receives besides the paths.
bool alarm_raised = false;
std::string alarm_time, alarm_confirmed, alarm_boxes;

// Local time in ISO 8601 with the offset from UTC, as 2026-12-12T14:03:05+01:00.
std::string local_time_now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[32], offset[8];
    if (std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &local) == 0 ||
        std::strftime(offset, sizeof offset, "%z", &local) != 5)
        return {};
    // %z gives +0100; ISO 8601 with separators wants +01:00.
    return std::string(time) + std::string(offset, 3) + ':' + std::string(offset + 3, 2);
}

// A full path, so the script may change folder before it reads the picture.
std::string full_path(const char *relative)
{
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr)
        return relative;
    return std::string(folder) + "/" + relative;
}

// The alarm frame as captured: a second name for the Last_Image.jpg just written, put in place
// by rename; when that cannot be (no latest image, another file system, or Intruder_Image.jpg a
// symbolic link, to be replaced at its target), the frame buffer written again.
void keep_intruder_image(bool latest_written)
{
    const std::string temporary = std::string(intruder_image_path) + ".tmp";
    struct stat status;
    const bool is_link = ::lstat(intruder_image_path, &status) == 0 && S_ISLNK(status.st_mode);
    ::unlink(temporary.c_str());
    if (latest_written && !is_link &&
        ::linkat(AT_FDCWD, last_image_path, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (std::rename(temporary.c_str(), intruder_image_path) == 0)
            return;
        ::unlink(temporary.c_str());
    }
    Scrittura_Immagine_JPG(intruder_image_path, matrice_rgb_24bpp_originale);
}

} // namespace

void write_latest_image()
{
    const bool written = Scrittura_Immagine_JPG(last_image_path, matrice_rgb_24bpp_originale);
    // Without the script the alarm is not even considered: no file, no clock, nothing started.
    alarm_raised = ::access(intruder_alarm_script_path, F_OK) == 0 &&
                   intruder_alarm_due(std::chrono::steady_clock::now());
    if (!alarm_raised)
        return;
    alarm_time = local_time_now();
    alarm_confirmed = std::to_string(confirmed_masses());
    alarm_boxes = confirmed_mass_boxes();
    keep_intruder_image(written);
}

void start_intruder_alarm()
{
    if (!alarm_raised)
        return;
    alarm_raised = false;
    write_drawn_frame_jpeg(intruder_overlay_path, matrice_rgb_24bpp_originale);

    // The program's environment, with the alarm's variables set afresh.
    const std::string alarm_variables[] = {
        "ORVEX_IMAGE=" + full_path(intruder_image_path),
        "ORVEX_OVERLAY=" + full_path(intruder_overlay_path),
        "ORVEX_CONFIRMED=" + alarm_confirmed,
        "ORVEX_BOXES=" + alarm_boxes,
        "ORVEX_TIME=" + alarm_time,
    };
    std::vector<std::string> variables;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string inherited(*entry);
        const bool replaced = std::any_of(
            std::begin(alarm_variables), std::end(alarm_variables), [&](const std::string &v) {
                return inherited.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0;
            });
        if (!replaced)
            variables.push_back(inherited);
    }
    variables.insert(variables.end(), std::begin(alarm_variables), std::end(alarm_variables));
    std::vector<char *> environment;
    for (std::string &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    start_operator_script(intruder_alarm_script_path, environment.data());
}
