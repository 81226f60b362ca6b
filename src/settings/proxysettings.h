#pragma once

struct AppState;
class AppSettings;
class MessageBoxes;

// Lets the user enter the proxy as "name:port" in an input box; keeps the
// values in state.ProxyName / state.ProxyPort and stores them per user, only
// when the entry is valid. Returns when a valid entry was taken, the entry
// was empty or cancelled, or the user declined to try again.
void EditProxySettings(AppState &state, MessageBoxes &boxes, AppSettings &settings);
