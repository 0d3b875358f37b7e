#pragma once
// How the PLC is reached: TCP (client or listen mode, port, password), USB or a DDE server, and
// the ZERoze station. The caller says which kinds may be chosen and whether the station may be
// edited; OK updates the settings record only when every field needed is valid.

#include "device/ConnectSettings.h"
#include "support/Prompter.h"
#include "ui/Dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillon::ui {

class CEditNumeric;
class CIpAddressEdit;

class CDlgVrxConnectSettings : public CDialog {
    Q_OBJECT
public:
    CDlgVrxConnectSettings(ConnectSettings& settings, const ConnectDialogRequest& request, CPrompter& prompter,
                           QWidget* parent = nullptr);

    QRadioButton* TcpRadio() const { return tcp_; }
    QRadioButton* UsbRadio() const { return usb_; }
    QRadioButton* DdeRadio() const { return dde_; }
    CIpAddressEdit* IpEdit() const { return ip_; }
    CEditNumeric* PortEdit() const { return port_; }
    CEditNumeric* PasswordEdit() const { return password_; }
    CEditNumeric* StationEdit() const { return station_; }
    QCheckBox* ListenBox() const { return listen_; }
    QLineEdit* ServiceEdit() const { return service_; }
    QPushButton* OkButton() const { return ok_; }
    int SelectedType() const { return selected_; }

    void OnOk();

private:
    void Select(int type);
    void UpdateEnabled();

    ConnectSettings& settings_;
    ConnectDialogRequest request_;
    CPrompter& prompter_;
    int selected_ = ConnectSettings::TypeNone;
    QRadioButton *tcp_, *usb_, *dde_;
    CIpAddressEdit* ip_;
    CEditNumeric *port_, *password_, *station_;
    QCheckBox* listen_;
    QLineEdit* service_;
    QLabel *ipLabel_, *portLabel_, *passwordLabel_, *serviceLabel_, *stationLabel_;
    QPushButton* ok_;
};

}  // namespace quillon::ui
