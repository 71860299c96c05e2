// The main dialog. Controls are placed at fixed positions in dialog units, with no layout, so a
// resized window moves nothing and the picture stays at 640 x 480 in the top-left corner.
#include "orvex_dlg.h"

#include "about_dlg.h"
#include "acquisition.h"
#include "archive_trimming.h"
#include "atomic_file.h"
#include "control_ids.h"
#include "cycle_log.h"
#include "dialog_units.h"
#include "display.h"
#include "frame_buffer.h"
#include "frame_sequence.h"
#include "intruder_alarm.h"
#include "intruder_alarm_action.h"
#include "mass_labelling.h"
#include "operator_script.h"
#include "parameter_lists.h"
#include "parameters.h"
#include "picture_files.h"
#include "resources_archive.h"
#include "sensitivity_mask.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Non-zero while the alarm is armed. Only the two arming handlers change it. It gates mask editing
// and the armed analysis, and it goes into each cycle log line.
uint32_t allarme_attivato = 0;
// Counts every handled timer tick from the start of the run. Nothing in this file resets it, so
// the equality test in OnTimer arms the alarm automatically on one tick only.
uint32_t iterazioni_complessive_della_funzione_timer = 0;

namespace {

// The frame buffer carries the overlay of the current masses: the last cycle was armed.
bool frame_has_marks = false;

// Chooses which widget create_controls builds for a row. It also decides whether the row joins the
// tab order and the lists that lists_by returns.
enum class Kind { Group, List, Button };

// One row a control: its id, kind, rectangle in dialog units and caption; a list's bound member
// text, its selection handler and its places in the data exchange and in the arming/disarming
// switch (1 first); a button's click handler. The five group boxes come first, beneath the
// controls they frame, then the lists and buttons in tab order.
struct ControlRow {
    // Also stored as the widget's "controlId" property, which GetDlgItem matches. Group rows use
    // IDC_STATIC, which row_of never returns.
    int id;
    Kind kind;
    // In dialog units, converted by dlu_rect. For a list the height is the dropped height, which
    // create_controls replaces with closed_list_height.
    int x, y, width, height;
    // UTF-8 text for groups and buttons; null for lists, whose item texts come from
    // parameter_list.
    const char *caption;
    // Null for groups and buttons, so only list rows may be dereferenced through it.
    QString COrvexDlg::*member;
    void (COrvexDlg::*handler)();
    // Sort keys for lists_by. Among the list rows each key runs 1 to 19 with no repeats, so every
    // ordering is fully fixed. Non-list rows hold 0 and are skipped anyway.
    int exchange_place, switching_place;
};

// Caption, member and handler of each kind of control.
#define GROUP(caption) caption, nullptr, nullptr
// Pastes the name into both m_<name> and OnCbnSelchange<name>, so every list row needs a member
// and a handler declared with exactly that spelling.
#define LIST_OF(name) nullptr, &COrvexDlg::m_##name, &COrvexDlg::OnCbnSelchange##name
// The two alarm buttons share one rectangle. OnInitDialog hides the disarming one, and each arming
// handler shows one and hides the other.
#define BUTTON(caption, handler) caption, nullptr, &COrvexDlg::handler
// clang-format off
const ControlRow dialog_controls[] = {
    {IDC_STATIC, Kind::Group, 440, 11, 204, 107,
     GROUP("Elaborazione immagine digitale"), 0, 0},
    {IDC_STATIC, Kind::Group, 440, 126, 204, 75,
     GROUP("Tracciamento intruso"), 0, 0},
    {IDC_STATIC, Kind::Group, 440, 209, 204, 91,
     GROUP("Dimensioni e densit\u00e0 di allarme"), 0, 0},
    {IDC_STATIC, Kind::Group, 13, 304, 204, 43,
     GROUP("Gestione automatica dei ritardi"), 0, 0},
    {IDC_STATIC, Kind::Group, 230, 304, 204, 43,
     GROUP("Pennello ed archivio immagini"), 0, 0},
    {IDC_SOSTITUZIONE_OPPURE_AGGIORNAMENTO_DELLO_SFONDO, Kind::List, 446, 21, 192, 30,
     LIST_OF(SostituzioneOppureAggiornamentoDelloSfondo), 18, 1},
    {IDC_FRAMES_PER_SECONDO, Kind::List, 446, 37, 192, 30,
     LIST_OF(FramesPerSecondo), 1, 2},
    {IDC_RAGGIO_DELLA_FILTRAZIONE_IMMAGINE, Kind::List, 446, 53, 192, 30,
     LIST_OF(RaggioDellaFiltrazioneImmagine), 2, 3},
    {IDC_MAGNITUDINE_RGB_DI_SOGLIA, Kind::List, 446, 69, 192, 30,
     LIST_OF(MagnitudineRgbDiSoglia), 15, 4},
    {IDC_VARIAZIONE_ANGOLARE_RGB_SOSPETTA, Kind::List, 446, 85, 192, 30,
     LIST_OF(VariazioneAngolareRgbSospetta), 16, 5},
    {IDC_VARIAZIONE_MODULARE_RGB_SOSPETTA, Kind::List, 446, 101, 192, 30,
     LIST_OF(VariazioneModulareRgbSospetta), 17, 6},
    {IDC_TRACCIAMENTI_CONSECUTIVI_VALIDANTI, Kind::List, 446, 136, 192, 12,
     LIST_OF(TracciamentiConsecutiviValidanti), 3, 7},
    {IDC_SPOSTAMENTO_VERTICALE_COMPATIBILE, Kind::List, 446, 152, 192, 30,
     LIST_OF(SpostamentoVerticaleCompatibile), 4, 8},
    {IDC_SPOSTAMENTO_ORIZZONTALE_COMPATIBILE, Kind::List, 446, 168, 192, 30,
     LIST_OF(SpostamentoOrizzontaleCompatibile), 5, 9},
    {IDC_DISTANZA_DI_CLUSTERING, Kind::List, 446, 184, 192, 30,
     LIST_OF(DistanzaDiClustering), 6, 10},
    {IDC_ALTEZZA_MINIMA_DEGLI_OGGETTI_INTRUSI, Kind::List, 446, 219, 192, 30,
     LIST_OF(AltezzaMinimaDegliOggettiIntrusi), 13, 11},
    {IDC_ALTEZZA_MASSIMA_DEGLI_OGGETTI_INTRUSI, Kind::List, 446, 235, 192, 30,
     LIST_OF(AltezzaMassimaDegliOggettiIntrusi), 7, 12},
    {IDC_LARGHEZZA_MINIMA_DEGLI_OGGETTI_INTRUSI, Kind::List, 446, 251, 192, 30,
     LIST_OF(LarghezzaMinimaDegliOggettiIntrusi), 14, 13},
    {IDC_LARGHEZZA_MASSIMA_DEGLI_OGGETTI_INTRUSI, Kind::List, 446, 267, 192, 30,
     LIST_OF(LarghezzaMassimaDegliOggettiIntrusi), 8, 14},
    {IDC_DENSITA_MINIMA_DEGLI_OGGETTI_INTRUSI, Kind::List, 446, 283, 192, 30,
     LIST_OF(DensitaMinimaDegliOggettiIntrusi), 19, 15},
    {IDC_ATTIVAZIONE_INIZIALE, Kind::List, 19, 314, 192, 12,
     LIST_OF(AttivazioneIniziale), 11, 18},
    {IDC_ATTIVAZIONE_CONSECUTIVO, Kind::List, 19, 330, 192, 30,
     LIST_OF(AttivazioneConsecutivo), 12, 19},
    {IDC_AREA_ELEMENTARE_DI_DESENSIBILIZZAZIONE, Kind::List, 236, 314, 192, 30,
     LIST_OF(AreaElementareDiDesensibilizzazione), 9, 16},
    {IDC_NUMERO_MASSIMO_DI_IMMAGINI_ARCHIVIATE, Kind::List, 236, 330, 192, 30,
     LIST_OF(NumeroMassimoDiImmaginiArchiviate), 10, 17},
    {IDC_DISATTIVAZIONE_ALLARME, Kind::Button, 446, 312, 192, 18,
     BUTTON("Disattivazione allarme", OnBnClickedDisattivazioneAllarme), 0, 0},
    {IDC_CHIUDI_FINESTRA, Kind::Button, 500, 330, 84, 18,
     BUTTON("Chiudi", OnBnClickedChiudiFinestra), 0, 0},
    {IDC_ATTIVAZIONE_ALLARME, Kind::Button, 446, 312, 192, 18,
     BUTTON("Attivazione allarme", OnBnClickedAttivazioneAllarme), 0, 0},
};
// clang-format on
#undef GROUP
#undef LIST_OF
#undef BUTTON

// A closed drop-down list is one line high whatever its dropped height in the layout.
constexpr int closed_list_height = 21;

// The rows of the lists, ordered by one of their places.
std::vector<const ControlRow *> lists_by(int ControlRow::*place)
{
    // Gathers pointers into the static table, so they stay valid for the whole run.
    std::vector<const ControlRow *> rows;
    for (const ControlRow &row : dialog_controls)
        if (row.kind == Kind::List)
            rows.push_back(&row);
    // std::sort is not stable, but the places are unique among lists, so the order never varies.
    std::sort(rows.begin(), rows.end(),
              [place](const ControlRow *a, const ControlRow *b) { return a->*place < b->*place; });
    return rows;
}

// Returns null for an unknown id and for IDC_STATIC, so a group box is never taken for a list or
// button.
const ControlRow *row_of(int control_id)
{
    for (const ControlRow &row : dialog_controls)
        if (row.id == control_id && row.id != IDC_STATIC)
            return &row;
    return nullptr;
}

// Reads the first line of a text file as the line buffer holds it, without the UTF-8
// byte-order mark some editors put first. Returns false when the file cannot be opened, holds
// nothing, or its line starts with NUL or a space.
bool read_first_line(const char *path, char (&buffer)[text_line_size])
{
    // Only the first line is read. fgets keeps its line end, which the acquisition code strips
    // later.
    std::FILE *file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    // The memmove copies the terminator too. A line holding only the mark becomes empty and is
    // refused below.
    if (read && std::strncmp(buffer, "\xEF\xBB\xBF", 3) == 0)
        std::memmove(buffer, buffer + 3, std::strlen(buffer + 3) + 1);
    return read && buffer[0] != '\0' && buffer[0] != ' ';
}

// A mouse edit of the mask of the frame now shown.
void edit_mask(MaskClick click, QPoint point)
{
    // The click point is passed in dialog coordinates with the current frame size. A left click is
    // not checked against the picture area first.
    edit_sensitivity_mask(matrice_grayscale_dei_pixel_sensibili_8bpp, altezza, larghezza, click,
                          point.x(), point.y());
}

// The picture occupies the top-left display_width x display_height pixels. A right click outside
// it opens the menu instead of editing the mask.
bool in_display_area(QPoint p)
{
    return p.x() >= 0 && p.y() >= 0 && p.x() < display_width && p.y() < display_height;
}

} // namespace

COrvexDlg::COrvexDlg(QWidget *parent) : QDialog(parent)
{
    // The icons live in a static library, whose resource table the linker drops unless named.
    Q_INIT_RESOURCE(orvex);
    // Several sizes, so each place that shows the icon can take the nearest one.
    m_hIcon.addFile(":/icons/orvex-16.png");
    m_hIcon.addFile(":/icons/orvex-32.png");
    m_hIcon.addFile(":/icons/orvex-48.png");
    setWindowTitle("Orvex 7.0 - Camera 1");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // Window size in dialog units. The size grip is off and no layout exists, so the controls
    // never follow a resize.
    resize(dlu_x(657), dlu_y(359));
    // The controls must exist before OnInitDialog, which finds them through GetDlgItem.
    create_controls();
}

// The filter is installed on the whole application in create_controls. Without this removal, qApp
// would keep calling into a destroyed dialog.
COrvexDlg::~COrvexDlg() { qApp->removeEventFilter(this); }

void COrvexDlg::create_controls()
{
    // The narrow face keeps the longest list text readable in a closed list of the layout's width.
    QFont font("Liberation Sans Narrow");
    // Set on the dialog before any control is created, so every child inherits it.
    font.setPixelSize(12);
    setFont(font);

    QWidget *previous = nullptr;
    // Controls are built in table order. Later siblings are stacked above earlier ones, which
    // keeps the group boxes beneath the controls they frame.
    for (const ControlRow &item : dialog_controls) {
        QWidget *widget = nullptr;
        QRect geometry = dlu_rect(item.x, item.y, item.width, item.height);
        switch (item.kind) {
        case Kind::Group:
            widget = new QGroupBox(QString::fromUtf8(item.caption), this);
            widget->setFocusPolicy(Qt::NoFocus);
            break;
        case Kind::List: {
            auto *list = new QComboBox(this);
            list->setEditable(false);
            list->setFocusPolicy(Qt::StrongFocus);
            // An id with no parameter list leaves the drop-down empty.
            if (const ParameterList *values = parameter_list(item.id))
                for (const ParameterListItem &entry : values->items)
                    list->addItem(QString::fromStdString(entry.text));
            const auto handler = item.handler;
            // activated fires only on a user's choice, not on setCurrentIndex. Filling the lists
            // in DoDataExchange therefore never rewrites the parameter file.
            connect(list, &QComboBox::activated, this,
                    [this, handler](int) { (this->*handler)(); });
            // Only the closed height is set; the popup still sizes itself to its items.
            geometry.setHeight(closed_list_height);
            widget = list;
            break;
        }
        case Kind::Button: {
            auto *button = new QPushButton(QString::fromUtf8(item.caption), this);
            // With no default or auto-default button, Return can never click one; the event filter
            // blocks it as well.
            button->setAutoDefault(false);
            button->setDefault(false);
            button->setFocusPolicy(Qt::StrongFocus);
            const auto handler = item.handler;
            connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
            widget = button;
            break;
        }
        }
        widget->setGeometry(geometry);
        // This is the only link between a widget and its table row. GetDlgItem relies on it.
        widget->setProperty("controlId", item.id);
        // Group boxes take no focus, so only lists and buttons are chained in table order.
        if (item.kind != Kind::Group) {
            if (previous != nullptr)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }

    // Return and Escape never reach the dialog, its controls or an open list.
    qApp->installEventFilter(this);
}

QWidget *COrvexDlg::GetDlgItem(int id) const
{
    // A linear scan of direct children on every call. An id of -1 never matches.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property("controlId").toInt() == id && id != -1)
            return child;
    return nullptr;
}

void COrvexDlg::SetTimer(int id, unsigned milliseconds)
{
    // Only the frame timer is supported. The old timer is killed first, so two frame timers never
    // run together.
    if (id != frame_timer_id)
        return;
    KillTimer(id);
    // PreciseTimer keeps the period close to 1000 / frames_per_secondo milliseconds.
    qt_frame_timer = startTimer(int(milliseconds), Qt::PreciseTimer);
    frame_timer_period = int(milliseconds);
}

void COrvexDlg::KillTimer(int id)
{
    // A period of -1 means no timer runs; timer_period reports it as such.
    if (id != frame_timer_id || qt_frame_timer == 0)
        return;
    killTimer(qt_frame_timer);
    qt_frame_timer = 0;
    frame_timer_period = -1;
}

// Reports -1 for any id other than the frame timer.
int COrvexDlg::timer_period(int id) const { return id == frame_timer_id ? frame_timer_period : -1; }

QString *COrvexDlg::member_for(int control_id)
{
    // Null for an unknown id or for a row that has no member.
    const ControlRow *row = row_of(control_id);
    return row != nullptr && row->member != nullptr ? &(this->*row->member) : nullptr;
}

void COrvexDlg::DoDataExchange(bool from_controls)
{
    // Lists are visited in exchange_place order, in both directions.
    for (const ControlRow *row : lists_by(&ControlRow::exchange_place)) {
        auto *list = static_cast<QComboBox *>(GetDlgItem(row->id));
        QString *member = &(this->*row->member);
        if (from_controls) {
            *member = list->currentText();
            continue;
        }
        // Select the first item that begins with the text, ignoring case; none for an empty text.
        int found = -1;
        if (!member->isEmpty())
            for (int i = 0; i < list->count() && found < 0; ++i)
                if (list->itemText(i).startsWith(*member, Qt::CaseInsensitive))
                    found = i;
        list->setCurrentIndex(found);
    }
}

// Both directions go straight to DoDataExchange.
void COrvexDlg::UpdateData(bool from_controls) { DoDataExchange(from_controls); }

int COrvexDlg::DoModal()
{
    // Parameters, credentials and the timer are set before exec starts the event loop, so the
    // first tick finds them in place.
    OnInitDialog();
    return exec();
}

bool COrvexDlg::OnInitDialog()
{
    // The window system has no application menu here: the About entry lives in a menu that a
    // right click outside the picture opens.
    system_menu = new QMenu(this);
    system_menu->addSeparator();
    QAction *about = system_menu->addAction("&About Orvex...");
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(about_command_id); });
    setWindowIcon(m_hIcon);
    // The window starts minimized.
    setWindowState(windowState() | Qt::WindowMinimized);

    // The dialog starts disarmed, so only the arming button shows.
    GetDlgItem(IDC_DISATTIVAZIONE_ALLARME)->hide();

    // The connecting picture stays in the frame buffer until the first frame is acquired.
    Lettura_Immagine_JPG(connecting_picture_path, matrice_rgb_24bpp_originale);
    // Parameters are read before the member texts below are derived from them.
    Lettura_Dei_Parametri(parameter_file_path);
    read_sensitivity_mask(sensitive_pixels_path, matrice_grayscale_dei_pixel_sensibili_8bpp);

    // Without a usable camera URL the program ends with code 1 and never shows the dialog.
    if (!read_first_line(url_file_path, array_della_http_web_request))
        std::_Exit(1);
    // Both credential files are read; either one failing sends no credentials.
    if (!read_first_line(username_file_path, array_della_username))
        username_and_password = 0;
    if (!read_first_line(password_file_path, array_della_password))
        username_and_password = 0;

    // Each list's member gets the text of its current parameter value. UpdateData(false) then
    // selects that text in the list.
    for (const ParameterList &list : parameter_lists())
        *member_for(list.control_id) = QString::fromStdString(text_for_value(list));

    // For example, 4 frames per second gives a 250 ms period.
    SetTimer(frame_timer_id, 1000 / frames_per_secondo);
    UpdateData(false);
    if (QWidget *first = GetDlgItem(IDC_SOSTITUZIONE_OPPURE_AGGIORNAMENTO_DELLO_SFONDO))
        first->setFocus();
    return true;
}

void COrvexDlg::OnSysCommand(unsigned command_id)
{
    // The low four bits are ignored, so about_command_id must have them clear or it never matches.
    if ((command_id & 0xFFF0) == about_command_id) {
        CAboutDlg about(this);
        about.exec();
    }
}

void COrvexDlg::paintEvent(QPaintEvent *event)
{
    // The frame is painted over the dialog's own background. frame_has_marks tells draw_frame
    // whether the buffer carries the overlay.
    QDialog::paintEvent(event);
    QPainter painter(this);
    draw_frame(painter, matrice_rgb_24bpp_originale, altezza, larghezza, display_height,
               display_width, frame_has_marks);
}

void COrvexDlg::timerEvent(QTimerEvent *event)
{
    // Only the frame timer is handled here; any other timer goes to QDialog.
    if (event->timerId() == qt_frame_timer)
        OnTimer(frame_timer_id);
    else
        QDialog::timerEvent(event);
}

void COrvexDlg::OnTimer(unsigned)
{
    const int64_t start_us = cycle_clock_us();
    // Incremented before the test, so the first tick counts as 1. For example, 5 frames per second
    // and an initial delay of 10 arm the alarm on tick 50.
    ++iterazioni_complessive_della_funzione_timer;
    // In 64 bits: a delay from the file could wrap the product round to an early tick.
    if (iterazioni_complessive_della_funzione_timer ==
        uint64_t(frames_per_secondo) * attivazione_iniziale)
        OnBnClickedAttivazioneAllarme();
    Cattura_Elaborazione_Visualizzazione(this);
    // Logged even when acquire_frame returned false because a stop was requested.
    log_cycle(start_us, cycle_clock_us(), allarme_attivato, larghezza, altezza);
}

void Cattura_Elaborazione_Visualizzazione(QWidget *puntatore_di_finestra)
{
    // On any other failure acquire_frame runs device_lost and never returns.
    if (!acquire_frame())
        return; // the program is ending
    // Finished scripts are collected on every frame, so none stays a zombie for longer than one
    // period.
    reap_finished_scripts();
    if (allarme_attivato != 0) {
        // write_latest_image is passed in as the latest-image stage, while the buffer still holds
        // the picture as captured. start_intruder_alarm must follow, once the overlay is drawn.
        analyse_armed_frame(write_latest_image);
        start_intruder_alarm();
    } else {
        analyse_disarmed_frame();
    }
    // Set after the analysis, so the next paint knows whether the buffer now holds marks.
    frame_has_marks = allarme_attivato != 0;
    Visualizzazione_Matrice_RGB_24bpp(matrice_rgb_24bpp_originale, altezza, larghezza,
                                      display_height, display_width, puntatore_di_finestra);
}

void COrvexDlg::end_dialog()
{
    // The timer is killed first, so no further cycle starts while the dialog is closing.
    KillTimer(frame_timer_id);
    // A termination request can come while the About box runs its own loop, which would
    // otherwise keep the program up until the operator answers it.
    for (CAboutDlg *about : findChildren<CAboutDlg *>())
        about->reject();
    // Ends exec, so DoModal returns.
    reject();
}

void COrvexDlg::OnBnClickedChiudiFinestra() { end_dialog(); }

void COrvexDlg::OnClose() { end_dialog(); }

void COrvexDlg::closeEvent(QCloseEvent *event)
{
    // A window close follows the same path as the "Chiudi" button.
    OnClose();
    event->accept();
}

void COrvexDlg::set_lists_enabled(bool enabled)
{
    // Lists are toggled in switching_place order.
    for (const ControlRow *row : lists_by(&ControlRow::switching_place))
        GetDlgItem(row->id)->setEnabled(enabled);
}

void COrvexDlg::OnBnClickedAttivazioneAllarme()
{
    // The trimming rule is applied before the archive counter below is set to zero.
    apply_archive_trimming_rule();
    enumerazione_delle_masse_intruse_archivio = 0;
    reset_intruder_alarm();
    allarme_attivato = 1;
    // The lists are disabled, so no parameter can change while the alarm is armed.
    set_lists_enabled(false);
    GetDlgItem(IDC_DISATTIVAZIONE_ALLARME)->show();
    GetDlgItem(IDC_ATTIVAZIONE_ALLARME)->hide();
}

void COrvexDlg::OnBnClickedDisattivazioneAllarme()
{
    // Records the archive limit in force now as the previous one.
    numero_massimo_di_immagini_archiviate_precedente = numero_massimo_di_immagini_archiviate;
    allarme_attivato = 0;
    set_lists_enabled(true);
    GetDlgItem(IDC_ATTIVAZIONE_ALLARME)->show();
    GetDlgItem(IDC_DISATTIVAZIONE_ALLARME)->hide();
}

void COrvexDlg::on_list_selection(int control_id)
{
    // Reads every list into its member, then applies only the one whose selection changed, and
    // saves all parameters.
    UpdateData(true);
    apply_text(*parameter_list(control_id), member_for(control_id)->toStdString());
    Scrittura_Dei_Parametri(parameter_file_path);
    // The new rate takes effect at once, with a timer period of 1000 / frames_per_secondo.
    if (control_id == IDC_FRAMES_PER_SECONDO) {
        KillTimer(frame_timer_id);
        SetTimer(frame_timer_id, 1000 / frames_per_secondo);
    }
}

// One handler for each list. LIST_OF finds them by name, and each passes its own id on.
void COrvexDlg::OnCbnSelchangeSostituzioneOppureAggiornamentoDelloSfondo()
{
    on_list_selection(IDC_SOSTITUZIONE_OPPURE_AGGIORNAMENTO_DELLO_SFONDO);
}
void COrvexDlg::OnCbnSelchangeFramesPerSecondo() { on_list_selection(IDC_FRAMES_PER_SECONDO); }
void COrvexDlg::OnCbnSelchangeRaggioDellaFiltrazioneImmagine()
{
    on_list_selection(IDC_RAGGIO_DELLA_FILTRAZIONE_IMMAGINE);
}
void COrvexDlg::OnCbnSelchangeMagnitudineRgbDiSoglia()
{
    on_list_selection(IDC_MAGNITUDINE_RGB_DI_SOGLIA);
}
void COrvexDlg::OnCbnSelchangeVariazioneAngolareRgbSospetta()
{
    on_list_selection(IDC_VARIAZIONE_ANGOLARE_RGB_SOSPETTA);
}
void COrvexDlg::OnCbnSelchangeVariazioneModulareRgbSospetta()
{
    on_list_selection(IDC_VARIAZIONE_MODULARE_RGB_SOSPETTA);
}
void COrvexDlg::OnCbnSelchangeTracciamentiConsecutiviValidanti()
{
    on_list_selection(IDC_TRACCIAMENTI_CONSECUTIVI_VALIDANTI);
}
void COrvexDlg::OnCbnSelchangeSpostamentoVerticaleCompatibile()
{
    on_list_selection(IDC_SPOSTAMENTO_VERTICALE_COMPATIBILE);
}
void COrvexDlg::OnCbnSelchangeSpostamentoOrizzontaleCompatibile()
{
    on_list_selection(IDC_SPOSTAMENTO_ORIZZONTALE_COMPATIBILE);
}
void COrvexDlg::OnCbnSelchangeDistanzaDiClustering()
{
    on_list_selection(IDC_DISTANZA_DI_CLUSTERING);
}
void COrvexDlg::OnCbnSelchangeAltezzaMinimaDegliOggettiIntrusi()
{
    on_list_selection(IDC_ALTEZZA_MINIMA_DEGLI_OGGETTI_INTRUSI);
}
void COrvexDlg::OnCbnSelchangeAltezzaMassimaDegliOggettiIntrusi()
{
    on_list_selection(IDC_ALTEZZA_MASSIMA_DEGLI_OGGETTI_INTRUSI);
}
void COrvexDlg::OnCbnSelchangeLarghezzaMinimaDegliOggettiIntrusi()
{
    on_list_selection(IDC_LARGHEZZA_MINIMA_DEGLI_OGGETTI_INTRUSI);
}
void COrvexDlg::OnCbnSelchangeLarghezzaMassimaDegliOggettiIntrusi()
{
    on_list_selection(IDC_LARGHEZZA_MASSIMA_DEGLI_OGGETTI_INTRUSI);
}
void COrvexDlg::OnCbnSelchangeDensitaMinimaDegliOggettiIntrusi()
{
    on_list_selection(IDC_DENSITA_MINIMA_DEGLI_OGGETTI_INTRUSI);
}
void COrvexDlg::OnCbnSelchangeAttivazioneIniziale() { on_list_selection(IDC_ATTIVAZIONE_INIZIALE); }
void COrvexDlg::OnCbnSelchangeAttivazioneConsecutivo()
{
    on_list_selection(IDC_ATTIVAZIONE_CONSECUTIVO);
}
void COrvexDlg::OnCbnSelchangeAreaElementareDiDesensibilizzazione()
{
    on_list_selection(IDC_AREA_ELEMENTARE_DI_DESENSIBILIZZAZIONE);
}
void COrvexDlg::OnCbnSelchangeNumeroMassimoDiImmaginiArchiviate()
{
    on_list_selection(IDC_NUMERO_MASSIMO_DI_IMMAGINI_ARCHIVIATE);
}

void COrvexDlg::OnLButtonDown(QPoint point)
{
    // The mask can be edited only while disarmed. The same holds for the three handlers below.
    if (allarme_attivato == 0)
        edit_mask(MaskClick::LeftDown, point);
}

void COrvexDlg::OnLButtonDblClk(QPoint point)
{
    if (allarme_attivato == 0)
        edit_mask(MaskClick::LeftDoubleClick, point);
}

void COrvexDlg::OnRButtonDown(QPoint point)
{
    if (allarme_attivato == 0)
        edit_mask(MaskClick::RightDown, point);
}

void COrvexDlg::OnRButtonDblClk(QPoint point)
{
    if (allarme_attivato == 0)
        edit_mask(MaskClick::RightDoubleClick, point);
}

void COrvexDlg::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(point);
    } else if (event->button() == Qt::RightButton) {
        // A right click outside the picture opens the menu when it exists. Inside the picture, a
        // right click edits the mask.
        if (!in_display_area(point) && system_menu != nullptr)
            system_menu->popup(event->globalPosition().toPoint());
        else
            OnRButtonDown(point);
    }
    // The press is still passed to QDialog after it is handled here.
    QDialog::mousePressEvent(event);
}

// A double-click arrives as press, release, double-click, release; the double-click must not
// count as a second press.
void COrvexDlg::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(point);
    else if (event->button() == Qt::RightButton && in_display_area(point))
        OnRButtonDblClk(point);
    // Accepted without calling QDialog, so the double-click is not handled again as a press.
    event->accept();
}

bool COrvexDlg::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is blocked as well, so no shortcut can take these keys first.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool blocked = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Escape;
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *window = widget != nullptr ? widget->window() : nullptr;
        // An open list is a popup window of its own, owned by its list.
        if (window != nullptr && window != this && window->windowType() == Qt::Popup &&
            qobject_cast<QComboBox *>(window->parentWidget()) != nullptr)
            window = window->parentWidget()->window();
        // Only this dialog's window is blocked. The About box and other windows keep Return and
        // Escape.
        if (blocked && window == this)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
