// The dialog in a scratch folder against the demo camera, which serves the test's own pictures
// in turn; and the textured scene those pictures are drawn on.
#pragma once

#include "local_server.h"
#include "scratch_folder.h"

#include "orvex_dlg.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A textured wall; `intruder`, when not empty, painted over it as a dark block.
inline QImage textured_scene(int width, int height, const QRect &intruder = QRect())
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(150 + (x * 7 + y * 3) % 40, 160 + (x + y) % 30, 140));
    if (!intruder.isNull()) {
        QPainter painter(&image);
        painter.fillRect(intruder, QColor(20, 20, 20));
    }
    return image;
}

class DemoDialog : public ::testing::Test {
protected:
    explicit DemoDialog(const std::string &name) : folder(name) {}

    // Disarmed, with the timer count at zero; the camera serves `pictures` in this order.
    void start(const std::vector<QImage> &pictures)
    {
        scratch::application();
        allarme_attivato = 0;
        iterazioni_complessive_della_funzione_timer = 0;
        std::filesystem::create_directories(frames);
        int n = 0;
        for (const QImage &picture : pictures) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%03d.jpg", ++n);
            picture.save(QString::fromStdString((frames / name).string()), "JPG", 100);
        }
        camera =
            std::make_unique<DemoCamera>(std::vector<std::string>{"--folder", frames.string()});
        scratch::write_text(folder.archive() / "Http_Web_Request.txt", camera->url() + "\n");
        folder.enter();
        dialog = std::make_unique<COrvexDlg>();
        ASSERT_TRUE(dialog->OnInitDialog());
    }
    void tick() { dialog->OnTimer(frame_timer_id); }

    scratch::Folder folder;
    std::filesystem::path frames = folder.path / "frames";
    std::unique_ptr<DemoCamera> camera;
    std::unique_ptr<COrvexDlg> dialog;
};
