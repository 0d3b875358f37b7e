/*
 * Loads the application settings in place and the connection settings through a local copy.
 */
#include "app/AppState.h"

namespace quillon {

void CAppState::LoadSettings() {
    LoadAppSettings(appSettings);
    ConnectSettings loaded;
    LoadConnectSettingsInForce(loaded);
    connectSettings = loaded;
}

}  // namespace quillon
