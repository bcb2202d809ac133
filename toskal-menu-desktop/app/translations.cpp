#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

// The catalogues are compiled into the program, in a library of their own;
// the resource is registered outside any namespace, as the toolkit needs.
static void registerCatalogues()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(translations);
        return true;
    }();
    Q_UNUSED(registered)
}

namespace
{

const QString catalogueFolder = QStringLiteral(":/translations");
const QString cataloguePrefix = QStringLiteral("toskal_");

QString cataloguePath(const QString& language)
{
    return catalogueFolder + QLatin1Char('/') + cataloguePrefix + language + QStringLiteral(".qm");
}

} // namespace

QStringList Translations::languages()
{
    registerCatalogues();
    QStringList found;
    const QStringList names =
        QDir(catalogueFolder).entryList({cataloguePrefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        found.append(QFileInfo(name).completeBaseName().mid(cataloguePrefix.size()));
    return found;
}

QString Translations::languageFor(const QStringList& uiLanguages)
{
    registerCatalogues();
    // In the user's order: "en" before "de" means English, although German
    // has a catalogue.
    for (const QString& uiLanguage : uiLanguages) {
        const QLocale::Language language = QLocale(uiLanguage).language();
        if (language == QLocale::English)
            return QString();
        if (language == QLocale::C || language == QLocale::AnyLanguage)
            continue;
        const QString code = QLocale(language).name().section(QLatin1Char('_'), 0, 0);
        if (QFileInfo::exists(cataloguePath(code)))
            return code;
    }
    return QString();
}

QString Translations::install(QCoreApplication* application, const QLocale& locale)
{
    const QString language = languageFor(locale.uiLanguages());
    if (language.isEmpty())
        return QString();
    auto* own = new QTranslator(application);
    if (!own->load(cataloguePath(language))) {
        delete own;
        return QString();
    }
    QCoreApplication::installTranslator(own);
    // The toolkit's dialogs and buttons (file dialog, message box): where the
    // system has no catalogue for them, they stay English.
    auto* toolkit = new QTranslator(application);
    if (toolkit->load(QStringLiteral("qtbase_") + language,
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
    else
        delete toolkit;
    return language;
}
