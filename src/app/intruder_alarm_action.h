// What the program does on an intruder alarm, when the operator's Intruder_Alarm.sh exists:
// keeps the alarm frame as captured and as shown, then starts the script with the details.
#pragma once

// The latest-image stage of the armed sequence, while the frame buffer still holds the picture
// as captured: writes Last_Image.jpg, then, when the script exists and this frame raises the
// alarm, keeps that picture as Intruder_Image.jpg.
void write_latest_image();

// After the overlay: when this frame raised the alarm, writes the marked frame buffer as
// Intruder_Overlay.jpg and starts the script. Does nothing on any other frame.
void start_intruder_alarm();
