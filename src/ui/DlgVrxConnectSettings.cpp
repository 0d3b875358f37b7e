/*
 * Builds the connection dialog from three groups (TCP with its fields, USB alone, DDE with its
 * service name) and a station row, fills them from the settings record, and tracks the chosen kind
 * in selected_. Each radio click and each toggle of the listen box runs UpdateEnabled, which
 * enables only the fields of the chosen, allowed kind. OnOk checks the fields that kind needs.
 * Only when they pass does it write all fields back into the record and accept; a failure shows an
 * error and leaves the record untouched.
 */
#include "ui/DlgVrxConnectSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/EditNumeric.h"
#include "ui/IpAddressEdit.h"

namespace quillon::ui {

CDlgVrxConnectSettings::CDlgVrxConnectSettings(ConnectSettings& settings, const ConnectDialogRequest& request,
                                               CPrompter& prompter, QWidget* parent)
    : CDialog(parent), settings_(settings), request_(request), prompter_(prompter) {
    setWindowTitle(request.title.empty() ? QStringLiteral("Připojení") : QString::fromStdString(request.title));

    tcp_ = new QRadioButton(QStringLiteral("TCP/IP"));
    usb_ = new QRadioButton(QStringLiteral("USB"));
    dde_ = new QRadioButton(QStringLiteral("Tessaro DDE"));
    // The group makes the three radios mutually exclusive, even though they sit in different boxes
    // and layouts.
    auto* group = new QButtonGroup(this);
    group->addButton(tcp_);
    group->addButton(usb_);
    group->addButton(dde_);

    ipLabel_ = new QLabel(QStringLiteral("IP adresa"));
    ip_ = new CIpAddressEdit;
    portLabel_ = new QLabel(QStringLiteral("Port"));
    port_ = new CEditNumeric;
    // Port and station replace the Qt::ControlModifier revealKey that CEditNumeric's constructor
    // sets; the password keeps it.
    port_->revealKey = Qt::NoModifier;
    passwordLabel_ = new QLabel(QStringLiteral("Heslo"));
    password_ = new CEditNumeric;
    password_->setEchoMode(QLineEdit::Password);
    listen_ = new QCheckBox(QStringLiteral(" Čekat na spojení"));
    serviceLabel_ = new QLabel(QStringLiteral("Jméno služby"));
    service_ = new QLineEdit;
    stationLabel_ = new QLabel(QStringLiteral("ZERoze adresa"));
    station_ = new CEditNumeric;
    station_->revealKey = Qt::NoModifier;
    ok_ = new QPushButton(QStringLiteral("Použít nastavení"));
    for (QWidget* w : {ipLabel_, portLabel_, passwordLabel_, serviceLabel_, stationLabel_}) w->setMinimumWidth(90);
    // Every single-line field takes the width the IP edit asks for, so the columns line up.
    const int fieldWidth = ip_->sizeHint().width();
    for (QWidget* w : std::initializer_list<QWidget*>{port_, password_, service_, station_}) w->setFixedWidth(fieldWidth);

    auto* tcpBox = new QGroupBox;
    auto* tcpGrid = new QGridLayout(tcpBox);
    tcpGrid->addWidget(tcp_, 0, 0, 1, 2);
    tcpGrid->addWidget(ipLabel_, 1, 0);
    tcpGrid->addWidget(ip_, 1, 1);
    tcpGrid->addWidget(portLabel_, 2, 0);
    tcpGrid->addWidget(port_, 2, 1);
    tcpGrid->addWidget(passwordLabel_, 3, 0);
    tcpGrid->addWidget(password_, 3, 1);
    tcpGrid->addWidget(listen_, 4, 1);

    auto* ddeBox = new QGroupBox;
    auto* ddeGrid = new QGridLayout(ddeBox);
    ddeGrid->addWidget(dde_, 0, 0, 1, 2);
    ddeGrid->addWidget(serviceLabel_, 1, 0);
    ddeGrid->addWidget(service_, 1, 1);

    auto* bottom = new QGridLayout;
    bottom->addWidget(stationLabel_, 0, 0);
    bottom->addWidget(station_, 0, 1);
    bottom->addWidget(ok_, 1, 1, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tcpBox);
    layout->addWidget(usb_);
    layout->addWidget(ddeBox);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetDefaultButton(ok_);

    // Opening: the fields from the record, the kinds the caller allows.
    listen_->setChecked(settings.tcpListenMode != 0);
    // A kind the caller does not allow stays visible but cannot be clicked.
    tcp_->setEnabled(request.tcpAllowed);
    usb_->setEnabled(request.usbAllowed);
    dde_->setEnabled(request.ddeAllowed);
    station_->setText(QString::fromStdString(settings.qrspDev));
    ip_->SetText(QString::fromStdString(settings.tcpIP));
    port_->setText(QString::fromStdString(settings.tcpPort));
    // No password is stored as 0; an empty field shows it (not a bullet for the 0).
    password_->setText(settings.tcpPasswd == "0" ? QString() : QString::fromStdString(settings.tcpPasswd));
    service_->setText(QString::fromStdString(settings.ddeService));
    // A stored kind the caller does not allow leaves no radio checked, so OnOk refuses until the
    // user picks one. For example, Type TypeUsb with usbAllowed false gives selected_ = TypeNone.
    const bool allowed = (settings.Type == ConnectSettings::TypeTcp && request.tcpAllowed) ||
                         (settings.Type == ConnectSettings::TypeUsb && request.usbAllowed) ||
                         (settings.Type == ConnectSettings::TypeDde && request.ddeAllowed);
    selected_ = allowed ? settings.Type : ConnectSettings::TypeNone;
    if (selected_ == ConnectSettings::TypeTcp) tcp_->setChecked(true);
    if (selected_ == ConnectSettings::TypeUsb) usb_->setChecked(true);
    if (selected_ == ConnectSettings::TypeDde) dde_->setChecked(true);
    // The signal connections are made only below, so the enabled states are set here once from the
    // loaded values.
    UpdateEnabled();

    connect(tcp_, &QRadioButton::clicked, this, [this] { Select(ConnectSettings::TypeTcp); });
    connect(usb_, &QRadioButton::clicked, this, [this] { Select(ConnectSettings::TypeUsb); });
    connect(dde_, &QRadioButton::clicked, this, [this] { Select(ConnectSettings::TypeDde); });
    connect(listen_, &QCheckBox::toggled, this, &CDlgVrxConnectSettings::UpdateEnabled);
    connect(ok_, &QPushButton::clicked, this, &CDlgVrxConnectSettings::OnOk);
}

void CDlgVrxConnectSettings::Select(int type) {
    selected_ = type;
    UpdateEnabled();
}

void CDlgVrxConnectSettings::UpdateEnabled() {
    const bool tcp = selected_ == ConnectSettings::TypeTcp && request_.tcpAllowed;
    const bool dde = selected_ == ConnectSettings::TypeDde && request_.ddeAllowed;
    for (QWidget* w : std::initializer_list<QWidget*>{portLabel_, port_, passwordLabel_, password_, listen_})
        w->setEnabled(tcp);
    // Listen mode needs no remote address, so the IP edit and its label are disabled then, while
    // port and password stay usable.
    ipLabel_->setEnabled(tcp && !listen_->isChecked());
    ip_->setEnabled(tcp && !listen_->isChecked());
    serviceLabel_->setEnabled(dde);
    service_->setEnabled(dde);
    stationLabel_->setEnabled(request_.stationEditable);
    station_->setEnabled(request_.stationEditable);
}

void CDlgVrxConnectSettings::OnOk() {
    // Each check shows its message and returns at the first failure, so the record is written only
    // after every needed field has passed.
    auto fail = [this](const char* text) { prompter_.Error(text); };
    // The station is checked for every kind and must lie between 0 and 31.
    const auto station = station_->Unsigned(31);
    if (!station) return fail("Chybně zadaná adresa ZERoze.");
    const bool ipComplete = ip_->IsComplete();
    const auto port = port_->Unsigned(65535);
    // An empty password field counts as 0, the value meaning no password. This matches the
    // constructor, which shows a stored 0 as empty.
    const auto password = password_->text().isEmpty() ? std::optional<std::uint64_t>(0) : password_->Unsigned(0xFFFFF);
    const bool listen = listen_->isChecked();
    // Port, password and IP are read for every kind but checked only for TCP, so a USB or DDE
    // choice is accepted with invalid TCP text in place.
    switch (selected_) {
        case ConnectSettings::TypeDde:
            if (service_->text().isEmpty()) return fail("Nebyl zadán název služby DDE.");
            break;
        case ConnectSettings::TypeTcp:
            // In listen mode an incomplete IP is accepted, since the field is disabled then.
            if (!ipComplete && !listen) return fail("Chybně zadaná TCP IP adresa.");
            if (!port) return fail("Chybně zadaný TCP port.");
            if (!password) return fail("Chybně zadané heslo komunikace TCP.");
            break;
        case ConnectSettings::TypeUsb:
            break;
        default:
            return fail("Nebyl vybrán typ spojení.");
    }
    // Numbers are kept in the form the settings file reads back ("+5" or "0X1F" would not load).
    settings_.qrspDevNumber = static_cast<int>(*station);
    settings_.qrspDev = std::to_string(*station);
    settings_.Type = selected_;
    settings_.tcpListenMode = listen ? 1 : 0;
    settings_.tcpIP = ip_->Text().toStdString();
    // An invalid port gets here only when TCP is not chosen. Its raw text is kept, tcpPortNumber
    // becomes -1, and tcpService is left as it was.
    if (port) {
        settings_.tcpPortNumber = static_cast<int>(*port);
        // Both strings get the same decimal digits from std::to_string; for example, 502 gives
        // "502".
        settings_.tcpPort = settings_.tcpService = std::to_string(*port);
    } else {
        settings_.tcpPortNumber = -1;
        settings_.tcpPort = port_->text().toStdString();
    }
    if (password) {
        settings_.tcpPasswdNumber = static_cast<std::uint32_t>(*password);
        settings_.tcpPasswd = std::to_string(*password);
    } else {
        settings_.tcpPasswd = password_->text().toStdString();
    }
    // The service name is stored whatever kind is chosen, so the DDE field's text is never lost.
    settings_.ddeService = service_->text().toStdString();
    accept();
}

}  // namespace quillon::ui
