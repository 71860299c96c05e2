// Camera acquisition: one HTTP GET per frame into the frame buffer, and the device-lost
// procedure when the camera cannot be reached.
#pragma once

#include "resources_archive.h"

#include <csignal>
#include <cstdint>

// Camera URL and credentials, the first line of each file as read at start.
extern char array_della_http_web_request[text_line_size];
extern char array_della_username[text_line_size];
extern char array_della_password[text_line_size];
extern uint8_t username_and_password; // non-zero: every request carries the credentials

// How long a request may take before the camera counts as lost.
constexpr long connect_timeout_ms = 5000;
constexpr long request_timeout_ms = 15000;

// Set (from a signal handler) when the program is asked to end: a request under way is
// abandoned at once rather than waited for.
extern volatile std::sig_atomic_t stop_requested;

// Fetches one picture from the camera into matrice_rgb_24bpp_originale and sets altezza and
// larghezza; returns true then. Any failure (no connection, HTTP status 400 or more, a read
// error, a time-out, a body that is not a picture) runs device_lost and does not return.
// Returns false, with the frame buffer untouched, when a stop is requested meanwhile.
bool acquire_frame();

// Starts Resources_Archive/Device_Lost.bat in a session of its own, without waiting for it,
// then ends the process with exit code 1.
[[noreturn]] void device_lost();

// Closes the connection to the camera; the next request opens a new one, taking
// Resources_Archive/Camera_Certificate.pem afresh.
void close_camera_connection();

// Replaces the two time-outs above, so tests need not wait 15 s for a silent camera.
void set_acquisition_timeouts(long connect_ms, long request_ms);
