/*
 * Holds the settings shared by the process as public fields, most with a built-in default that
 * stands until something writes the field. instance() gives the shared object, while load() fills
 * a separate one, so values read there do not reach the shared object by themselves. No signal
 * announces a change to a field, and only cpuState is atomic; the other fields need outside
 * ordering when threads share them. The bounds at the end give readers of the two settings files
 * common limits.
 */
#ifndef GLOBALSETTINGS_H
#define GLOBALSETTINGS_H

#include "evector.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The process-wide settings of the product family. Every part reads and writes
// the public fields directly. Most values exist for the engine configuration
// format and are carried here so that the whole file is understood.
class GS : public QObject
{
    Q_OBJECT
public:
    static GS* instance();
    // Reads the engine configuration file into a new object owned by the
    // caller; null when the file cannot be opened.
    static GS* load(QString path);

    GS();
    ~GS() override;

    void loadUserSettings();
    void saveUserSettings();
    void init();

    // Text pointers set by the configuration reader point into memory owned
    // by this object; they are released with it.
    void storeText(const std::string& value, const char** field);

    // Paths without a leading slash, like this one, depend on the current directory of the
    // process. The const char* fields with a default text point to string literals, which must not
    // be modified or freed.
    const char* acConfPath = "config/ac.conf";
    std::string debugDir = "debug/";
    std::string sensorConfPath = "config/sensor.conf";
    std::string cyusbConfPath = "config/cyusb.conf";
    std::string stylusIniPath = "/var/toskal/stylus-toskal.ini";
    std::string fingerIniPath = "/var/toskal/finger-toskal.ini";
    const char* intrinsicXmlPath = "config/intrinsic.xml";
    const char* distortionXmlPath = "config/distortion.xml";
    std::string penSettingsPath = "/var/toskal/pensettings.ini";
    const char* languageCode = "en";
    const char* hidgDevicePath = "/dev/hidg1";
    const char* inputEventDevicePath = "/dev/input/event4";
    // This text and the next two start null, so test them first: building a std::string from a
    // null pointer is undefined.
    const char* confText67 = nullptr;
    const char* confText68 = nullptr;
    const char* confText69 = nullptr;
    std::string mcCachePath = "/var/toskal/mcCache";
    const char* serialPortName = "ttyS3";
    std::string userIniPath = "/var/toskal/user.ini";
    const char* remoteConfPath = "config/remote.conf";
    const char* applicationsDir = "/usr/share/applications/";
    const char* iconsDir = "/usr/share/icons/matefaenza/apps/scalable/";
    const char* appListIniPath = "/usr/local/bin/toskal/config/applist.ini";
    std::int32_t imageWidth = 752;
    std::int32_t imageHeight = 480;
    double confReal82 = 0.25;
    // The product of the default sizes, 752 * 480 = 360960. It is stored on its own, so writing a
    // new width or height alone leaves it behind.
    std::int32_t imagePixelCount = 360960;
    std::int32_t confInt74 = 30;
    std::int32_t confInt75 = 5;
    std::int32_t confInt77 = 5000;
    double confReal76 = 1.0;
    std::int32_t confInt98 = -1;
    std::int32_t confInt99 = -1;
    std::int32_t confInt106 = -5;
    EVector presetVector1{0.0, 0.0};
    EVector presetVector2{0.0, 0.0};
    double confReal80 = 25.0;
    bool confFlag81 = false;
    double confReal79 = 20.0;
    double confReal95 = 40.0;
    double confReal78 = 0.6;
    std::int32_t confInt4 = 80;
    std::int32_t confInt93 = 20;
    double confReal8 = 0.5;
    double confReal6 = 0.5;
    double confReal7 = 0.8;
    bool confFlag9 = false;
    std::int32_t confInt5 = 230;
    std::int32_t confInt10 = 0;
    std::int32_t confInt11 = 2;
    std::int32_t confInt12 = 800;
    std::int32_t confInt13 = 25;
    std::int32_t confInt14 = 700;
    std::int32_t confInt15 = 5;
    std::int32_t confInt22 = 5;
    std::int32_t confInt23 = 5;
    double confReal24 = 0.02;
    double confReal25 = 0.03;
    double confReal84 = 0.05;
    double confReal85 = 0.08;
    double confReal30 = 376.0;
    double confReal31 = 240.0;
    double confReal32 = 1.0055;
    double confReal120 = 0.0;
    double confReal121 = 0.0;
    double confReal122 = 340.0;
    double confReal123 = 395.0;
    QString updaterName = QStringLiteral("toskal-updater");
    std::int32_t confInt34 = 2000;
    bool confFlag35 = false;
    const char* uinputDevicePath = "/dev/uinput";
    std::int32_t profile = 0;
    double confReal37 = 3.0;
    std::int32_t confInt41 = 200;
    double confReal96 = 1.5;
    std::int32_t confInt97 = 20;
    double confReal100 = 0.6;
    double confReal103 = 2.0;
    double confReal109 = 2.2;
    double confReal104 = 5.0;
    double confReal105 = 5.0;
    double confReal101 = 10.0;
    double confReal102 = 10.0;
    std::int32_t confInt108 = 12;
    // Starts at zero, so code that divides by a screen size must first make sure that one has been
    // set.
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    double confReal29 = 1.0;
    double confReal27 = 1.0;
    double confReal26 = 1.0;
    double confReal28 = 1.0;
    double confReal117 = 1.0;
    double confReal118 = 1.0;
    bool confFlag94 = false;
    std::int32_t presetInt1 = 4;
    std::int32_t confInt107 = 100;
    std::int32_t confInt42 = 30;
    std::int32_t confInt43 = 30;
    double confReal44 = 0.00406;
    double confReal45 = 0.01;
    double confReal46 = 0.022;
    double confReal47 = 99.0;
    double confReal48 = 97.0;
    double confReal40 = 1.8;
    double confReal38 = 0.0;
    double confReal39 = 0.0;
    std::int32_t confInt73 = 45;
    std::int32_t confInt113 = 90;
    std::int32_t confInt114 = 95;
    std::int32_t confInt115 = 30;
    std::int32_t confInt116 = 30;
    std::int32_t confInt119 = 0;
    std::int32_t confInt50 = 12;
    std::int32_t confInt51 = 3;
    std::int32_t confInt53 = 0;
    std::int32_t confInt54 = 0;
    std::int32_t confInt55 = 0;
    std::int32_t confInt56 = 0;
    std::int32_t confInt59 = 0;
    std::int32_t confInt58 = 0;
    bool confFlag57 = false;
    std::int32_t confInt60 = 0;
    std::int32_t confInt61 = 0;
    std::int32_t confInt62 = 0;
    std::int32_t confInt63 = 0;
    bool confFlag64 = false;
    bool confFlag65 = false;
    std::int32_t inputMode = 0;
    bool autoStart = true;
    EVector presetVector3{0.0, 0.0};
    EVector presetVector4{0.0, 0.0};
    EVector presetVector5{0.0, 0.0};
    EVector presetVector6{0.0, 0.0};
    // Half the default image size, 752 / 2 = 376 and 480 / 2 = 240; it has to change together with
    // imageWidth and imageHeight.
    EVector imageCenter{376.0, 240.0};
    // Starts at zero, not at the value for the default size, which is sqrt(376 * 376 + 240 * 240),
    // about 446.07.
    double imageHalfDiagonal = 0.0;
    double presetReal1 = 1.0;
    std::int32_t presetInt2 = 253;
    double confReal71 = 3.5;
    double confReal87 = 0.0;
    // Has the same default as confReal71 but is a separate field: a later write to either leaves
    // the other unchanged.
    double confReal71Copy = 3.5;
    double confReal87Copy = 0.0;
    bool presetFlag1 = false;
    double confReal110 = 0.0;
    double confReal111 = 0.8;
    double confReal112 = 0.5;
    QString fifoPath;
    QString refifoPath;
    std::int32_t presetInt3 = 0;
    bool presetFlag2 = false;
    double userReal1 = 1.0;
    double userReal2 = 1.0;
    double userReal3 = 0.0;
    double userReal4 = 0.0;
    double userReal5 = 1.0;
    double userReal6 = 1.0;
    QString runGuardKey = QStringLiteral("toskal");
    std::int32_t presetInt4 = 20;
    std::int32_t presetInt5 = 600;
    std::int32_t presetInt6 = 15;
    std::int32_t presetInt7 = 600;
    bool presetFlag3 = false;
    std::int32_t pointerMode = 1;
    // Read continuously by the stress-mode loop while the GUI thread toggles it.
    std::atomic<std::int32_t> cpuState{0};

public slots:
    void onResolutionChanged(int width, int height);

private:
    // Private, so code that writes a public field directly cannot run this itself; values derived
    // from that field stay as they were until a member function does.
    void computeDerivedValues();

    static GS* _instance;
    // Each text has its own heap array, so when the vector grows only the unique_ptrs move and
    // addresses already stored in fields stay valid. With std::string elements, short texts could
    // move along with their objects.
    std::vector<std::unique_ptr<char[]>> ownedTexts;
};

// The bounds within which the two settings files are read, by the settings
// and by anything else that reads them (the diagnostics).
namespace SettingsFileBounds
{
// With the line length below, a reader that keeps to both limits takes in at most 124 * 8192 =
// 1015808 units of text.
constexpr int configLines = 124;
constexpr int configLineLength = 8192;
// A twelfth line written by saveUserSettings() would lie beyond this bound, so both have to change
// together.
constexpr int userSettingsLines = 11;
constexpr int userSettingsLineLength = 1024;
} // namespace SettingsFileBounds

#endif // GLOBALSETTINGS_H
