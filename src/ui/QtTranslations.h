#pragma once
// Qt's own texts (file dialogs, context menus of edits, standard buttons) in the user's language,
// from the translations Qt ships (Debian: qt6-translations-l10n).

#include <QLocale>

class QCoreApplication;

namespace quillon::ui {

// Installs Qt's translations for `locale` into `app`; false when Qt has none for it.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace quillon::ui
