#include "app/AppState.h"

namespace quillon {

void CAppState::LoadSettings() {
    LoadAppSettings(appSettings);
    ConnectSettings loaded;
    if (!LoadConnectSettings(loaded)) loaded = ConnectSettings::StartupDefaults();
    if (loaded.ddeService.empty()) loaded.ddeService = "vudozu";
    connectSettings = loaded;
}

}  // namespace quillon
