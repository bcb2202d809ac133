#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

// The texts a person reads, in the person's language: the application's own
// catalogue (compiled into the program) and the toolkit's for its dialogs.
// English is the language of the source texts and needs no catalogue.
class Translations
{
public:
    // The languages with a catalogue of the application's own.
    static QStringList languages();

    // The first of the user's languages, most wanted first ("de-DE", "fr",
    // ...; a locale's uiLanguages()), that the application speaks: one with
    // a catalogue, or English. Empty for English.
    static QString languageFor(const QStringList& uiLanguages);

    // Installs the catalogues for the locale on the application, before the
    // first window; returns the language installed, empty for English.
    static QString install(QCoreApplication* application, const QLocale& locale = QLocale::system());
};

#endif // TRANSLATIONS_H
