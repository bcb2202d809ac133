#include "globalsettings.h"

#include "boundedlinereader.h"
#include "filehelper.h"
#include "resolutionchangenotifier.h"
#include "stringutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <unistd.h>

GS* GS::_instance = nullptr;

namespace
{

// Both files are written by hand or by other programs. Their readers keep to
// the lines that mean something and to a length no real line comes near (a
// label and a full-length path; any number), so a damaged file of any size
// costs no more than about a megabyte of reading and a few KiB of memory.
const int configLineCount = SettingsFileBounds::configLines;
const int maximumConfigLineLength = SettingsFileBounds::configLineLength;
const int userSettingsLineCount = SettingsFileBounds::userSettingsLines;
const int maximumUserSettingsLineLength = SettingsFileBounds::userSettingsLineLength;
// How far a damaged line is looked through for its end: the file's eleven
// short lines cost at most 11 MiB to read whatever it holds.
const qint64 userSettingsLineScanLimit = 1024 * 1024;

// The file always uses "." as its decimal point. The application object hands
// the environment's locale to the C library, so plain atof() would stop at the
// "." under a locale whose separator is a comma; convert in the C locale.
double numberOf(const std::string& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr))
        return std::strtod(text.c_str(), nullptr);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// Truncates toward zero; values beyond the int32 range are clamped and NaN
// reads as 0, so a wild value can never turn into undefined behaviour.
std::int32_t int32Of(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (number <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(number);
}

std::string valueTextOf(const std::string& line)
{
    const std::string::size_type equals = line.find('=');
    return StringUtil::trim(equals == std::string::npos ? line : line.substr(equals + 1));
}

std::string pathInWorkingDirectory(const QString& workingDirectory, const char* fileName)
{
    return (workingDirectory + QDir::separator() + QLatin1String(fileName)).toUtf8().toStdString();
}

} // namespace

GS* GS::instance()
{
    if (_instance)
        return _instance;

    qDebug() << "Making a new instance of global settings";
    const QString path =
        QCoreApplication::applicationDirPath() + QDir::separator() + QStringLiteral("config/toskal.conf");
    _instance = load(path);
    if (!_instance)
        _instance = new GS();
    _instance->loadUserSettings();
    return _instance;
}

GS* GS::load(QString path)
{
    qDebug() << "Loading global settings from" << path;
    auto* gs = new GS();

    // Only a regular file is read, and the open never waits: a pipe or a
    // device in its place counts as missing.
    QFile file;
    QString problem;
    if (!FileHelper::openRegularFile(&file, path, &problem)) {
        if (problem != QLatin1String("missing"))
            qDebug().noquote() << "Could not read the configuration" << path << "-" << problem;
        delete gs;
        return nullptr;
    }

    BoundedLineReader reader(&file, configLineCount, maximumConfigLineLength);
    QByteArray line;
    for (int index = 0; reader.readLine(&line); ++index) {
        const std::string value = valueTextOf(line.toStdString());
        const double number = numberOf(value);
        const std::int32_t integer = int32Of(number);
        const bool notZero = number != 0.0; // NaN counts as not zero
        const bool isOne = number == 1.0;

        // One line, one field: the position alone decides what a line sets.
        // clang-format off
        switch (index) {
        case 0: gs->cyusbConfPath = value; break;
        case 1: gs->sensorConfPath = value; break;
        case 2: gs->imageWidth = integer; break;
        case 3: gs->imageHeight = integer; break;
        case 4: gs->confInt4 = integer; break;
        case 5: gs->confInt5 = integer; break;
        case 6: gs->confReal6 = number; break;
        case 7: gs->confReal7 = number; break;
        case 8: gs->confReal8 = number; break;
        case 9: gs->confFlag9 = notZero; break;
        case 10: gs->confInt10 = integer; break;
        case 11: gs->confInt11 = integer; break;
        case 12: gs->confInt12 = integer; break;
        case 13: gs->confInt13 = integer; break;
        case 14: gs->confInt14 = integer; break;
        case 15: gs->confInt15 = integer; break;
        case 16: gs->storeText(value, &gs->acConfPath); break;
        case 17: gs->debugDir = value; break;
        case 18: gs->stylusIniPath = value; break;
        case 19: gs->penSettingsPath = value; break;
        case 20: gs->storeText(value, &gs->intrinsicXmlPath); break;
        case 21: gs->storeText(value, &gs->distortionXmlPath); break;
        case 22: gs->confInt22 = integer; break;
        case 23: gs->confInt23 = integer; break;
        case 24: gs->confReal24 = number; break;
        case 25: gs->confReal25 = number; break;
        case 26: gs->confReal26 = number; break;
        case 27: gs->confReal27 = number; break;
        case 28: gs->confReal28 = number; break;
        case 29: gs->confReal29 = number; break;
        case 30: gs->confReal30 = number; break;
        case 31: gs->confReal31 = number; break;
        case 32: gs->confReal32 = number; break;
        case 33: break; // a reserved line that sets nothing
        case 34: gs->confInt34 = integer; break;
        case 35: gs->confFlag35 = isOne; break;
        case 36: gs->storeText(value, &gs->uinputDevicePath); break;
        case 37: gs->confReal37 = number; break;
        case 38: gs->confReal38 = number; break;
        case 39: gs->confReal39 = number; break;
        case 40: gs->confReal40 = number; break;
        case 41: gs->confInt41 = integer; break;
        case 42: gs->confInt42 = integer; break;
        case 43: gs->confInt43 = integer; break;
        case 44: gs->confReal44 = number; break;
        case 45: gs->confReal45 = number; break;
        case 46: gs->confReal46 = number; break;
        case 47: gs->confReal47 = number; break;
        case 48: gs->confReal48 = number; break;
        case 49: gs->inputMode = notZero ? 1 : 0; break;
        case 50: gs->confInt50 = integer; break;
        case 51: gs->confInt51 = integer; break;
        case 52: gs->storeText(value, &gs->languageCode); break;
        case 53: gs->confInt53 = integer; break;
        case 54: gs->confInt54 = integer; break;
        case 55: gs->confInt55 = integer; break;
        case 56: gs->confInt56 = integer; break;
        case 57: gs->confFlag57 = isOne; break;
        case 58: gs->confInt58 = integer; break;
        case 59: gs->confInt59 = integer; break;
        case 60: gs->confInt60 = integer; break;
        case 61: gs->confInt61 = integer; break;
        case 62: gs->confInt62 = integer; break;
        case 63: gs->confInt63 = integer; break;
        case 64: gs->confFlag64 = isOne; break;
        case 65: gs->confFlag65 = isOne; break;
        case 66: gs->storeText(value, &gs->hidgDevicePath); break;
        case 67: gs->storeText(value, &gs->confText67); break;
        case 68: gs->storeText(value, &gs->confText68); break;
        case 69: gs->storeText(value, &gs->confText69); break;
        case 70: gs->mcCachePath = value; break;
        case 71: gs->confReal71 = number; break;
        case 72: gs->storeText(value, &gs->serialPortName); break;
        case 73: gs->confInt73 = integer; break;
        case 74: gs->confInt74 = integer; break;
        case 75: gs->confInt75 = integer; break;
        case 76: gs->confReal76 = number; break;
        case 77: gs->confInt77 = integer; break;
        case 78: gs->confReal78 = number; break;
        case 79: gs->confReal79 = number; break;
        case 80: gs->confReal80 = number; break;
        case 81: gs->confFlag81 = isOne; break;
        case 82: gs->confReal82 = number; break;
        case 83: gs->fingerIniPath = value; break;
        case 84: gs->confReal84 = number; break;
        case 85: gs->confReal85 = number; break;
        case 86: gs->userIniPath = value; break;
        case 87: gs->confReal87 = number; break;
        case 88: gs->storeText(value, &gs->inputEventDevicePath); break;
        case 89: gs->storeText(value, &gs->remoteConfPath); break;
        case 90: gs->storeText(value, &gs->applicationsDir); break;
        case 91: gs->storeText(value, &gs->iconsDir); break;
        case 92: gs->storeText(value, &gs->appListIniPath); break;
        case 93: gs->confInt93 = integer; break;
        case 94: gs->confFlag94 = isOne; break;
        case 95: gs->confReal95 = number; break;
        case 96: gs->confReal96 = number; break;
        case 97: gs->confInt97 = integer; break;
        case 98: gs->confInt98 = integer; break;
        case 99: gs->confInt99 = integer; break;
        case 100: gs->confReal100 = number; break;
        case 101: gs->confReal101 = number; break;
        case 102: gs->confReal102 = number; break;
        case 103: gs->confReal103 = number; break;
        case 104: gs->confReal104 = number; break;
        case 105: gs->confReal105 = number; break;
        case 106: gs->confInt106 = integer; break;
        case 107: gs->confInt107 = integer; break;
        case 108: gs->confInt108 = integer; break;
        case 109: gs->confReal109 = number; break;
        case 110: gs->confReal110 = number; break;
        case 111: gs->confReal111 = number; break;
        case 112: gs->confReal112 = number; break;
        case 113: gs->confInt113 = integer; break;
        case 114: gs->confInt114 = integer; break;
        case 115: gs->confInt115 = integer; break;
        case 116: gs->confInt116 = integer; break;
        case 117: gs->confReal117 = number; break;
        case 118: gs->confReal118 = number; break;
        case 119: gs->confInt119 = integer; break;
        case 120: gs->confReal120 = number; break;
        case 121: gs->confReal121 = number; break;
        case 122: gs->confReal122 = number; break;
        case 123: gs->confReal123 = number; break;
        default: break; // later lines are read and ignored
        }
        // clang-format on
    }

    // The per-user files always live in the working directory, whatever the
    // file said for them.
    const QString workingDirectory = FileHelper::workingDirectory();
    gs->penSettingsPath = pathInWorkingDirectory(workingDirectory, "pensettings.ini");
    gs->stylusIniPath = pathInWorkingDirectory(workingDirectory, "stylus-toskal.ini");
    gs->fingerIniPath = pathInWorkingDirectory(workingDirectory, "finger-toskal.ini");
    gs->mcCachePath = pathInWorkingDirectory(workingDirectory, "mcCache");
    gs->userIniPath = pathInWorkingDirectory(workingDirectory, "user.ini");
    gs->fifoPath = workingDirectory + QDir::separator() + QStringLiteral("fifo1");
    gs->refifoPath = workingDirectory + QDir::separator() + QStringLiteral("refifo");
    gs->debugDir = pathInWorkingDirectory(workingDirectory, "debug");

    gs->computeDerivedValues();
    return gs;
}

GS::GS()
    : QObject(nullptr)
{
    computeDerivedValues();
}

GS::~GS() = default;

// Declared with the other file helpers; defined here, beside the two paths it
// deletes, so that the file helpers need nothing of the settings.
void FileHelper::cleanToskalCalibFiles()
{
    GS* settings = GS::instance();
    for (const std::string* path : {&settings->stylusIniPath, &settings->fingerIniPath}) {
        if (fileExists(path->c_str()))
            std::remove(path->c_str());
    }
}

void GS::loadUserSettings()
{
    qDebug() << "load user settings";

    QFile file;
    QString problem;
    const QString path = QString::fromStdString(userIniPath);
    if (!FileHelper::openRegularFile(&file, path, &problem) && problem != QLatin1String("missing"))
        qDebug().noquote() << "Could not read the user settings" << path << "-" << problem;
    if (file.isOpen()) {
        // Each line bounded on its own: a damaged line does not take the
        // lines after it (and the person's choices in them) with it.
        BoundedLineReader reader(&file, userSettingsLineCount, maximumUserSettingsLineLength,
                                 userSettingsLineScanLimit);
        QByteArray bytes;
        for (int index = 0; reader.readLine(&bytes); ++index) {
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            const QString line = QString::fromUtf8(bytes);
            // clang-format off
            switch (index) {
            case 0: inputMode = line.toInt(nullptr, 10); break;
            case 1: profile = line.toInt(nullptr, 10); break;
            case 2: autoStart = line.toInt(nullptr, 10) != 0; break;
            case 3: pointerMode = line.toInt(nullptr, 10); break;
            case 4: cpuState = line.toInt(nullptr, 10); break;
            case 5: userReal1 = line.toDouble(); break;
            case 6: userReal2 = line.toDouble(); break;
            case 7: userReal3 = line.toDouble(); break;
            case 8: userReal4 = line.toDouble(); break;
            case 9: userReal5 = line.toDouble(); break;
            case 10: userReal6 = line.toDouble(); break;
            default: break;
            }
            // clang-format on
        }
        file.close();
    }

    qDebug() << "loaded user settings, profile is" << profile << "autostart is" << autoStart;
}

void GS::saveUserSettings()
{
    const QString path = QString::fromStdString(userIniPath);
    QByteArray content;
    QTextStream out(&content, QIODevice::WriteOnly);
    out << inputMode << '\n'
        << profile << '\n'
        << (autoStart ? 1 : 0) << '\n'
        << pointerMode << '\n'
        << cpuState.load() << '\n'
        << userReal1 << '\n'
        << userReal2 << '\n'
        << userReal3 << '\n'
        << userReal4 << '\n'
        << userReal5 << '\n'
        << userReal6;
    out.flush();
    // Every start with autostart on saves the same settings again.
    QString problem;
    if (!FileHelper::replaceIfChanged(path, content, &problem))
        qDebug().noquote() << "Could not save the user settings to" << path << "-" << problem;
}

void GS::init()
{
    // The desktop: the primary screen together with the screens beside it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->virtualGeometry().size();
        screenWidth = size.width();
        screenHeight = size.height();
    }
    // The value is kept for a 1920-pixel-wide desktop. Without a screen there
    // is no width to rescale from, and dividing by 0 would poison the value.
    if (screenWidth > 0)
        confReal110 = confReal110 / screenWidth * 1920.0;
    connect(ResolutionChangeNotifier::instance(), &ResolutionChangeNotifier::resolutionChanged, this,
            &GS::onResolutionChanged);
}

void GS::storeText(const std::string& value, const char** field)
{
    StringUtil::copy(value, field);
    ownedTexts.emplace_back(const_cast<char*>(*field));
}

void GS::onResolutionChanged(int width, int height)
{
    screenWidth = width;
    screenHeight = height;
}

void GS::computeDerivedValues()
{
    const std::int64_t pixels = static_cast<std::int64_t>(imageWidth) * imageHeight;
    imagePixelCount = static_cast<std::int32_t>(
        std::max<std::int64_t>(std::numeric_limits<std::int32_t>::min(),
                               std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max(), pixels)));
    imageCenter = EVector(imageWidth / 2, imageHeight / 2);
    imageHalfDiagonal = imageCenter.length();
    confReal71Copy = confReal71;
    confReal87Copy = confReal87;
}
