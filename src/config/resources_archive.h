// The files of Resources_Archive, relative to the working folder, and the line buffer that the
// camera's three text files are read into.
#pragma once

#include <cstddef>

constexpr const char *connecting_picture_path = "Resources_Archive/Connecting.jpg";
constexpr const char *parameter_file_path = "Resources_Archive/Combo_Box_Parameters.bin";
constexpr const char *sensitive_pixels_path = "Resources_Archive/Sensitive_Pixels.bin";
constexpr const char *url_file_path = "Resources_Archive/Http_Web_Request.txt";
constexpr const char *username_file_path = "Resources_Archive/Username.txt";
constexpr const char *password_file_path = "Resources_Archive/Password.txt";
constexpr const char *last_image_path = "Resources_Archive/Last_Image.jpg";
constexpr const char *device_lost_script_path = "Resources_Archive/Device_Lost.bat";
// The operator's intruder-alarm script, when present, and the two pictures kept for it.
constexpr const char *intruder_alarm_script_path = "Resources_Archive/Intruder_Alarm.sh";
constexpr const char *intruder_image_path = "Resources_Archive/Intruder_Image.jpg";
constexpr const char *intruder_overlay_path = "Resources_Archive/Intruder_Overlay.jpg";
// An HTTPS camera's own certificate: when present, the one authority trusted for the camera.
constexpr const char *camera_certificate_path = "Resources_Archive/Camera_Certificate.pem";

// Bytes of the buffer each text file's first line is read into, its terminating NUL included.
constexpr size_t text_line_size = 500;
