// The main dialog on the offscreen platform: layout, start-up selections, list handlers,
// keyboard filtering, the two ways of closing, and mask clicks.
#include "full_disk.h"
#include "scratch_folder.h"

#include "about_dlg.h"
#include "acquisition.h"
#include "archive_trimming.h"
#include "frame_buffer.h"
#include "orvex_dlg.h"
#include "parameter_lists.h"
#include "parameters.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scratch::Folder;
namespace fs = std::filesystem;

// One row per control in tab order. An id of -1 marks a group box, which is found by its title
// instead of an id. The kind chooses which checks run, and the caption is compared with group
// titles and button texts.
struct Expected {
    int id;
    const char *kind;
    // These are turned into pixels with px_x and px_y before any comparison.
    int x, y, width, height; // dialog units
    const char *caption;
};

// The layout in tab order, as drawn in dialog units.
const Expected layout[] = {
    {-1, "group", 440, 11, 204, 107, "Elaborazione immagine digitale"},
    {1022, "list", 446, 21, 192, 30, ""},
    {1006, "list", 446, 37, 192, 30, ""},
    {1000, "list", 446, 53, 192, 30, ""},
    {1019, "list", 446, 69, 192, 30, ""},
    {1020, "list", 446, 85, 192, 30, ""},
    {1021, "list", 446, 101, 192, 30, ""},
    {-1, "group", 440, 126, 204, 75, "Tracciamento intruso"},
    {1002, "list", 446, 136, 192, 12, ""},
    {1004, "list", 446, 152, 192, 30, ""},
    {1005, "list", 446, 168, 192, 30, ""},
    {1011, "list", 446, 184, 192, 30, ""},
    {-1, "group", 440, 209, 204, 91, "Dimensioni e densit\xC3\xA0 di allarme"},
    {1017, "list", 446, 219, 192, 30, ""},
    {1007, "list", 446, 235, 192, 30, ""},
    {1018, "list", 446, 251, 192, 30, ""},
    {1008, "list", 446, 267, 192, 30, ""},
    {1023, "list", 446, 283, 192, 30, ""},
    {-1, "group", 13, 304, 204, 43, "Gestione automatica dei ritardi"},
    {1012, "list", 19, 314, 192, 12, ""},
    {1013, "list", 19, 330, 192, 30, ""},
    {-1, "group", 230, 304, 204, 43, "Pennello ed archivio immagini"},
    {1009, "list", 236, 314, 192, 30, ""},
    {1010, "list", 236, 330, 192, 30, ""},
    {1014, "button", 446, 312, 192, 18, "Disattivazione allarme"},
    {1016, "button", 500, 330, 84, 18, "Chiudi"},
    {1015, "button", 446, 312, 192, 18, "Attivazione allarme"},
};

// Horizontal dialog units become pixels at 1.5 per unit, rounded half away from zero. For example,
// 446 units gives 669 px, and 13 units gives 19.5, which rounds to 20 px.
int px_x(int units) { return int(std::lround(units * 1.5)); }
// Vertical units become pixels at 1.625 per unit. For example, 312 gives exactly 507, and 330
// gives 536.25, which rounds to 536.
int px_y(int units) { return int(std::lround(units * 1.625)); }

// SetUp clears the globals that outlive each test. Each test calls start() itself, after it has
// written any files the dialog should find at start-up.
class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch::application();
        // The alarm flag, the tick counter and every parameter slot are zeroed. A test that needs
        // stored defaults sets them itself, as the open-list test does from each slot's
        // default_value.
        allarme_attivato = 0;
        iterazioni_complessive_della_funzione_timer = 0;
        for (const auto &slot : parameter_slots)
            *slot.value = 0;
    }
    void start()
    {
        // The folder is entered before the dialog is built, so the files the dialog reads and
        // writes are the ones under folder.archive() that the tests inspect.
        folder.enter();
        dialog = std::make_unique<COrvexDlg>();
        ASSERT_TRUE(dialog->OnInitDialog());
    }
    // This static_cast takes for granted that the control is a combo box. The layout test checks
    // that with qobject_cast for every list id.
    QComboBox *list(int id) { return static_cast<QComboBox *>(dialog->GetDlgItem(id)); }
    // What a pick in the open list does: the selection moves, then the list notifies.
    void choose(int id, int index)
    {
        list(id)->setCurrentIndex(index);
        // setCurrentIndex alone never emits activated, because Qt emits it only for a user's
        // choice. Emitting it by hand runs the dialog's handler just as a real pick would.
        emit list(id)->activated(index);
    }
    std::string parameter_file()
    {
        // The whole stored file is read as raw bytes. Tests index into it by offset: byte 8 holds
        // the filter radius, byte 4 the frame rate, and byte 36 the clustering distance.
        return scratch::read_bytes(folder.archive() / "Combo_Box_Parameters.bin");
    }

    Folder folder{"dialog"};
    std::unique_ptr<COrvexDlg> dialog;
};

TEST_F(Dialog, ControlsFollowTheLayoutInTabOrder)
{
    start();
    EXPECT_EQ(dialog->windowTitle(), "Orvex 7.0 - Camera 1");
    EXPECT_EQ(dialog->size(), QSize(986, 583));

    std::vector<QWidget *> focusable;
    const auto children = dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    size_t groups = 0;
    // Group boxes are matched by title among the direct children, and the last match wins. Every
    // other control is fetched by id and queued for the focus-chain check.
    for (const Expected &e : layout) {
        QWidget *widget = nullptr;
        if (e.id == -1) {
            for (QWidget *child : children) {
                auto *group = qobject_cast<QGroupBox *>(child);
                if (group != nullptr && group->title() == QString::fromUtf8(e.caption))
                    widget = group;
            }
            ++groups;
        } else {
            widget = dialog->GetDlgItem(e.id);
            focusable.push_back(widget);
        }
        ASSERT_NE(widget, nullptr) << e.caption << " " << e.id;
        const QRect g = widget->geometry();
        EXPECT_EQ(g.x(), px_x(e.x)) << e.id << " " << e.caption;
        EXPECT_EQ(g.y(), px_y(e.y)) << e.id << " " << e.caption;
        // Width and height are checked as the distance between rounded edges, not as the rounded
        // size. This keeps neighbouring controls aligned to the same pixel columns.
        EXPECT_EQ(g.width(), px_x(e.x + e.width) - px_x(e.x)) << e.id;
        if (std::string(e.kind) == "list") {
            EXPECT_NE(qobject_cast<QComboBox *>(widget), nullptr) << e.id;
            EXPECT_FALSE(static_cast<QComboBox *>(widget)->isEditable());
        } else {
            // Take the Chiudi button at y 330 with height 18. Its edges round to 536 and 566, so
            // it must be 30 px tall, even though rounding 18 × 1.625 alone would give 29.
            EXPECT_EQ(g.height(), px_y(e.y + e.height) - px_y(e.y)) << e.id;
        }
        if (std::string(e.kind) == "button") {
            EXPECT_EQ(static_cast<QPushButton *>(widget)->text(), QString::fromUtf8(e.caption));
        }
    }
    // This 5 matches the five rows with id -1 in the layout table.
    EXPECT_EQ(groups, 5u);

    // The focus chain visits the controls in layout order.
    for (size_t k = 0; k + 1 < focusable.size(); ++k) {
        QWidget *next = focusable[k]->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, focusable[k + 1]) << k;
    }

    // The picture area holds no control.
    for (QWidget *child : children) {
        // Only children that carry a controlId property are checked. The 640 × 480 rectangle at
        // the top left is the picture area.
        if (child->property("controlId").isValid()) {
            EXPECT_FALSE(child->geometry().intersects(QRect(0, 0, 640, 480)))
                << child->property("controlId").toInt();
        }
    }

    // The arm and disarm buttons share one place in the layout (446, 312). At start-up only 1015,
    // the arm button, is shown.
    EXPECT_TRUE(dialog->GetDlgItem(1014)->isHidden());
    EXPECT_FALSE(dialog->GetDlgItem(1015)->isHidden());
    // The dialog opens minimized, so any test that clicks into it first restores it with
    // WindowNoState and shows it.
    EXPECT_TRUE(dialog->windowState() & Qt::WindowMinimized);

    // The icon's own images are built into the program.
    const QList<QSize> sizes = dialog->windowIcon().availableSizes();
    for (int side : {16, 32, 48})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

TEST_F(Dialog, EveryItemTextFitsItsClosedList)
{
    start();
    for (const ParameterList &l : parameter_lists()) {
        QComboBox *combo = list(l.control_id);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = combo->rect();
        option.editable = false;
        option.frame = true;
        // This is the edit-field rectangle the style draws for a closed, framed, non-editable
        // combo. Each item's text must fit inside it, so a selected item is never clipped.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        for (const ParameterListItem &item : l.items)
            EXPECT_LE(combo->fontMetrics().horizontalAdvance(QString::fromStdString(item.text)),
                      field.width())
                << item.text;
    }
}

TEST_F(Dialog, NoParameterFileSelectsTheDefaultsAndWritesNothing)
{
    // The snapshot is taken before start(), so any file the dialog created at start-up would show
    // up as a difference at the end.
    const auto before = scratch::snapshot(folder.path);
    start();
    // The default texts themselves are checked with the lists; here every list shows its one.
    for (const ParameterList &l : parameter_lists()) {
        EXPECT_EQ(list(l.control_id)->currentText().toStdString(), text_for_value(l))
            << l.control_id;
        // An index of -1 would mean the list is blank. Here every list must hold a real selection.
        EXPECT_NE(list(l.control_id)->currentIndex(), -1) << l.control_id;
        EXPECT_EQ(list(l.control_id)->count(), int(l.items.size()));
    }
    EXPECT_EQ(list(1023)->currentText(),
              QString::fromUtf8("Densit\xC3\xA0 minima degli oggetti intrusi:   10%"));
    // A period of 1000 ms matches a rate of 1 frame per second under the rule 1000 / rate traced
    // in the next test.
    EXPECT_EQ(dialog->timer_period(frame_timer_id), 1000);
    EXPECT_EQ(altezza, 480u);
    EXPECT_EQ(larghezza, 640u);
    EXPECT_EQ(scratch::snapshot(folder.path), before);
}

TEST_F(Dialog, SelectionSetsTheValueRewritesTheFileAndRestartsTheTimer)
{
    start();
    struct Case {
        int id;
        int index;
        uint32_t *parameter;
        uint32_t value;
        int period;
    };
    // Each case gives the list, the picked index, the global it sets, the stored value and the
    // timer period in ms. The period is 1000 divided by the frame rate, truncated: index 2 gives 3
    // fps and 333 ms, while index 6 gives 7 fps and 142 ms (from 142.86). The later rows leave the
    // rate at 7, so the period stays 142.
    const Case cases[] = {
        {1006, 2, &frames_per_secondo, 3, 333},
        {1006, 6, &frames_per_secondo, 7, 142},
        {1022, 17, &sostituzione_oppure_aggiornamento_dello_sfondo, 18, 142},
        {1022, 9, &sostituzione_oppure_aggiornamento_dello_sfondo, 10, 142},
        {1009, 6, &area_elementare_di_desensibilizzazione, 128, 142},
        {1010, 0, &numero_massimo_di_immagini_archiviate, 100, 142},
    };
    for (const Case &c : cases) {
        choose(c.id, c.index);
        EXPECT_EQ(*c.parameter, c.value) << c.id;
        EXPECT_EQ(dialog->timer_period(frame_timer_id), c.period) << c.id;
        uint8_t bytes[parameter_file_size];
        // The expected file is the encoding of all current globals. So after every pick the whole
        // file must match, not just the changed field.
        encode_parameters(bytes);
        EXPECT_EQ(parameter_file(), std::string(reinterpret_cast<char *>(bytes), sizeof bytes));
    }

    // Arrow keys on a closed list select the next item and run the handler.
    list(1000)->setFocus();
    // On a closed combo, Qt's own Down handling moves to the next item and emits activated, so the
    // handler both updates the radius and rewrites byte 8.
    QTest::keyClick(list(1000), Qt::Key_Down);
    EXPECT_EQ(raggio_della_filtrazione_immagine, 3u);
    EXPECT_EQ(uint8_t(parameter_file()[8]), 3);
}

TEST_F(Dialog, StoredValueOutsideItsListShowsNoSelectionAndIsWrittenBack)
{
    use_default_parameters();
    distanza_di_clustering = 7;
    frames_per_secondo = 20; // outside 1 to 10: would hammer the camera, so it takes its default
    ASSERT_TRUE(Scrittura_Dei_Parametri((folder.archive() / "Combo_Box_Parameters.bin").c_str()));
    start();
    // Clustering 7 matches no item of list 1011, so the list shows nothing, yet the value itself
    // is kept.
    EXPECT_EQ(list(1011)->currentIndex(), -1);
    EXPECT_EQ(list(1011)->currentText(), "");
    EXPECT_EQ(dialog->timer_period(frame_timer_id), 1000);
    EXPECT_EQ(list(1006)->currentIndex(), 0);

    // A pick on an unrelated list rewrites the whole file. Byte 36 still holds the unlisted 7,
    // while byte 4 holds 1, the rate that replaced 20.
    choose(1000, 4);
    EXPECT_EQ(uint8_t(parameter_file()[36]), 7);
    EXPECT_EQ(uint8_t(parameter_file()[4]), 1);
    EXPECT_EQ(raggio_della_filtrazione_immagine, 5u);
}

TEST_F(Dialog, FailedParameterWriteKeepsTheValueInMemory)
{
    start();
    // A folder where the temporary file should go makes every write attempt fail.
    fs::create_directory(folder.archive() / "Combo_Box_Parameters.bin.tmp");
    // The value and the period (1000 / 5 = 200 ms) change even though the write fails, and the
    // parameter file is never created.
    choose(1006, 4);
    EXPECT_EQ(frames_per_secondo, 5u);
    EXPECT_EQ(dialog->timer_period(frame_timer_id), 200);
    EXPECT_FALSE(fs::exists(folder.archive() / "Combo_Box_Parameters.bin"));
}

TEST_F(Dialog, OnAFullDiskEditsStandInMemoryAndNoTemporaryFileIsLeft)
{
    start();
    dialog->setWindowState(Qt::WindowNoState);
    dialog->show();
    const auto before = scratch::snapshot(folder.path);
    {
        // Writes fail only while full_disk is in scope. Both the parameter pick and the left click
        // on the picture are made inside it.
        const FullDisk full_disk(0); // every write fails
        ASSERT_TRUE(full_disk.active());
        choose(1006, 4);
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, QPoint(10, 10));
    }

    EXPECT_EQ(frames_per_secondo, 5u);
    EXPECT_EQ(dialog->timer_period(frame_timer_id), 200);
    // The click's mask edit took effect in memory despite the failed write. The unchanged snapshot
    // then shows that no file, temporary or final, was left behind.
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[0], 0);
    EXPECT_EQ(scratch::snapshot(folder.path), before);
}

TEST_F(Dialog, AByteOrderMarkBeforeAnyOfTheThreeTextFilesIsDropped)
{
    const std::string bom = "\xEF\xBB\xBF";
    scratch::write_text(folder.archive() / "Http_Web_Request.txt", bom + "http://camera/a.jpg\r\n");
    scratch::write_text(folder.archive() / "Username.txt", bom + "admin\n");
    scratch::write_text(folder.archive() / "Password.txt", bom + "pass word \n");
    username_and_password = 1; // as the program starts
    start();
    // Only the three leading bytes are dropped. Line ends and the trailing space in the password
    // come through unchanged.
    EXPECT_STREQ(array_della_http_web_request, "http://camera/a.jpg\r\n");
    EXPECT_STREQ(array_della_username, "admin\n");
    EXPECT_STREQ(array_della_password, "pass word \n");
    EXPECT_NE(username_and_password, 0);
}

TEST_F(Dialog, ReturnAndEscapeNeverCloseOrPress)
{
    start();
    dialog->setWindowState(Qt::WindowNoState);
    dialog->show();
    for (int id : {1015, 1016, 1022}) {
        dialog->GetDlgItem(id)->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(dialog->GetDlgItem(id), key);
    }
    // QDialog would normally reject on Escape and press a default button on Return. The checks
    // below show that neither close, arming nor a timer change happened.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(allarme_attivato, 0u);
    EXPECT_EQ(dialog->timer_period(frame_timer_id), 1000);
}

// An open list is a window of its own; the keys reach it through the window system.
TEST_F(Dialog, ReturnAndEscapeInAnOpenListPickNothingButAClickDoes)
{
    // Every slot is stored at its default, so the dialog starts from an existing file, and
    // `before` gives a byte-exact baseline.
    for (const auto &slot : parameter_slots)
        *slot.value = slot.default_value;
    ASSERT_TRUE(Scrittura_Dei_Parametri((folder.archive() / "Combo_Box_Parameters.bin").c_str()));
    start();
    dialog->setWindowState(Qt::WindowNoState);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QComboBox *radius = list(1000);
    const int index = radius->currentIndex();
    const uint32_t value = raggio_della_filtrazione_immagine;
    const std::string before = parameter_file();

    radius->showPopup();
    QWidget *popup = radius->view()->window();
    ASSERT_NE(popup, dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // The keys are sent to the popup's QWindow, so they arrive through the window system as a
    // user's keys would.
    QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
    const QModelIndex next = radius->view()->currentIndex();
    // Down moves only the highlight in the view; the combo's own index is unchanged until a pick.
    ASSERT_EQ(next.row(), index + 1);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(popup->windowHandle(), key);
        EXPECT_TRUE(popup->isVisible()) << key;
    }
    EXPECT_EQ(radius->currentIndex(), index);
    EXPECT_EQ(raggio_della_filtrazione_immagine, value);
    EXPECT_EQ(parameter_file(), before);

    // A click on the highlighted item still picks it.
    QTest::mouseClick(radius->view()->viewport(), Qt::LeftButton, {},
                      radius->view()->visualRect(next).center());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(radius->currentIndex(), index + 1);
    EXPECT_EQ(raggio_della_filtrazione_immagine, value + 1);
    EXPECT_EQ(uint8_t(parameter_file()[8]), value + 1);
}

TEST_F(Dialog, ChiudiAndTheCloseBoxBothEndTheModalLoop)
{
    start();
    // A zero-delay single shot runs only once exec() has started its loop, so the click ends a
    // loop that is really running. A period of -1 means the frame timer has stopped.
    QTimer::singleShot(0,
                       [this] { static_cast<QPushButton *>(dialog->GetDlgItem(1016))->click(); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(dialog->timer_period(frame_timer_id), -1);

    // The timer is restarted here, so the close-box path must stop it again on its own.
    dialog->SetTimer(frame_timer_id, 1000);
    QTimer::singleShot(0, [this] { dialog->close(); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(dialog->timer_period(frame_timer_id), -1);
}

TEST_F(Dialog, ClosingWhileTheAboutBoxIsOpenEndsBothLoops)
{
    start();
    // A termination request may come while the About box runs its own modal loop.
    bool about_was_open = false, about_left_open = false;
    // The outer shot runs inside the dialog's loop. OnSysCommand then opens the About box's own
    // modal loop, from which the 50 ms shot calls OnClose. The 2000 ms shot rejects any About box
    // still open, so a failure cannot hang the test, and it records whether that box was still
    // visible.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, [&] {
            about_was_open = dialog->findChild<CAboutDlg *>() != nullptr;
            dialog->OnClose();
        });
        QTimer::singleShot(2000, [&] { // only reached when the About box stayed open
            for (CAboutDlg *about : dialog->findChildren<CAboutDlg *>()) {
                about_left_open = about->isVisible();
                about->reject();
            }
        });
        dialog->OnSysCommand(about_command_id);
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_TRUE(about_was_open);
    EXPECT_FALSE(about_left_open);
    EXPECT_EQ(dialog->timer_period(frame_timer_id), -1);
}

TEST_F(Dialog, RightClickOutsideThePictureOffersTheAboutEntry)
{
    start();
    dialog->setWindowState(Qt::WindowNoState);
    dialog->show();
    // The point (800, 560) lies outside the 640 × 480 picture area.
    QTest::mouseClick(dialog.get(), Qt::RightButton, {}, QPoint(800, 560));
    auto *menu = dialog->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[0]->isSeparator());
    EXPECT_EQ(menu->actions()[1]->text(), "&About Orvex...");
    menu->hide();
    // Outside the picture the mask is not touched.
    EXPECT_FALSE(fs::exists(folder.archive() / "Sensitive_Pixels.bin"));
}

TEST_F(Dialog, AboutBoxShowsItsIconAndWholeNotice)
{
    start();
    CAboutDlg about(dialog.get());
    int pictures = 0, texts = 0;
    for (QLabel *label : about.findChildren<QLabel *>()) {
        if (!label->pixmap().isNull()) {
            ++pictures;
            EXPECT_EQ(label->pixmap().size(), QSize(32, 32));
        } else {
            ++texts;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
        }
    }
    // There must be exactly one 32 × 32 picture label and one text label, and that text must fit
    // the label's width.
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(texts, 1);
}

TEST_F(Dialog, MaskClicksWorkOnlyWhileDisarmed)
{
    start();
    dialog->setWindowState(Qt::WindowNoState);
    dialog->show();
    const fs::path mask = folder.archive() / "Sensitive_Pixels.bin";

    // While armed, neither click writes the mask file, and cell 0 keeps the sensitive value 1 it
    // had at start-up.
    dialog->OnBnClickedAttivazioneAllarme();
    QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(dialog.get(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(fs::exists(mask));
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[0], 1);

    dialog->OnBnClickedDisattivazioneAllarme();
    // A disarmed left click clears one 64 × 64 cell and writes the mask. Pixel (63, 63), at index
    // 63 × 640 + 63, is cleared, while index 64, in the next cell, stays 1.
    QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(fs::exists(mask));
    EXPECT_EQ(fs::file_size(mask), uintmax_t(plane_size));
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[63 * 640 + 63], 0);
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[64], 1);

    // A double-click arrives as press, release, double-click, release: the cell ends sensitive.
    QTest::mouseDClick(dialog.get(), Qt::LeftButton, {}, QPoint(63, 63));
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[0], 1);
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[63 * 640 + 63], 1);

    // Right double-click: the whole picture ends insensitive.
    QTest::mouseDClick(dialog.get(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[0], 0);
    EXPECT_EQ(matrice_grayscale_dei_pixel_sensibili_8bpp[640 * 480 - 1], 0);
    EXPECT_EQ(scratch::read_bytes(mask)[0], 0);
}

// Records the order in which the lists are switched on or off.
class EnableRecorder : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets every event still reach the list. If a list were switched twice,
        // its id would appear twice and the order comparison would fail.
        if (event->type() == QEvent::EnabledChange)
            order.push_back(watched->property("controlId").toInt());
        return false;
    }
    std::vector<int> order;
};

TEST_F(Dialog, ArmingDisablesTheListsAndSwapsTheButtons)
{
    start();
    // Both handlers switch the lists in the same fixed order.
    const std::vector<int> switching_order{1022, 1006, 1000, 1019, 1020, 1021, 1002,
                                           1004, 1005, 1011, 1017, 1007, 1018, 1008,
                                           1023, 1009, 1010, 1012, 1013};
    EnableRecorder recorder;
    for (int id : switching_order)
        list(id)->installEventFilter(&recorder);

    dialog->OnBnClickedAttivazioneAllarme();
    EXPECT_EQ(recorder.order, switching_order);
    EXPECT_EQ(allarme_attivato, 1u);
    for (const ParameterList &l : parameter_lists())
        EXPECT_FALSE(list(l.control_id)->isEnabled()) << l.control_id;
    EXPECT_TRUE(dialog->GetDlgItem(1014)->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->GetDlgItem(1015)->isHidden());
    // Chiudi stays usable while armed.
    EXPECT_TRUE(dialog->GetDlgItem(1016)->isEnabled());

    // This is set before disarming, so that its copy into the _precedente global can be checked.
    numero_massimo_di_immagini_archiviate = 1600;
    recorder.order.clear();
    dialog->OnBnClickedDisattivazioneAllarme();
    EXPECT_EQ(recorder.order, switching_order);
    EXPECT_EQ(allarme_attivato, 0u);
    EXPECT_EQ(numero_massimo_di_immagini_archiviate_precedente, 1600u);
    for (const ParameterList &l : parameter_lists())
        EXPECT_TRUE(list(l.control_id)->isEnabled()) << l.control_id;
    EXPECT_TRUE(dialog->GetDlgItem(1014)->isHidden());
    EXPECT_TRUE(dialog->GetDlgItem(1015)->isVisibleTo(dialog.get()));
}

} // namespace
