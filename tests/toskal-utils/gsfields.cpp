/*
 * Turns a GS settings object into text, field by field, so that tests can compare whole objects
 * and print readable differences. The table from confLines() links each configuration line number
 * to a field name, a conversion kind and a function that renders the field. describe() walks that
 * table, then adds the fields that have no row of their own, and returns everything in one map
 * keyed by field name. Reals, flags, vectors and text pointers pass through the small helpers
 * here, so equal values give equal text wherever they appear. Nothing here parses a configuration
 * file or changes the settings.
 */
#include "gsfields.h"

#include "globalsettings.h"

namespace
{

// Writes flags as words, so that in a printed difference a flag cannot be mistaken for an integer
// field holding 0 or 1. Both the table rows for the flag kinds and the direct inserts in
// describe() use it.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Renders both components with realText(), so a vector is compared as exactly as a single real: x
// = 1 and y = 0.5 give "(1, 0.5)". A difference in either component changes the whole text.
QString vectorText(const EVector& v)
{
    // Both texts go into one arg() call, which fills the two places in a single pass; the text put
    // in for x is not searched again for place markers.
    return QStringLiteral("(%1, %2)").arg(realText(v.x), realText(v.y));
}

} // namespace

// Gives a real a text that is exact enough to stand for the value itself in a comparison. Two
// finite doubles that differ, even in the last bit, get different texts, so no tolerance is
// applied: a caller that computes an expected value must arrive at the same double. NaN becomes
// the text "nan", which equals itself, while the number NaN does not.
QString realText(double value)
{
    // 17 significant digits are enough to tell any two doubles apart; the default of 6 would merge
    // close values. The 'g' format drops trailing zeros and switches to an exponent for very large
    // or small numbers: 0.5 gives "0.5", 0.1 gives "0.10000000000000001" and 1e20 gives "1e+20".
    // The result does not depend on the user's locale, so the decimal sign stays a point.
    return QString::number(value, 'g', 17);
}

// Keeps an unset pointer apart from an empty text. Without the marker, null would become a null
// QString, which compares equal to an empty one, and a test could not tell a field that was never
// set from one set to nothing. A text that reads "<null>" itself would look the same as an unset
// pointer.
QString textPointerText(const char* text)
{
    // The bytes are read as UTF-8 up to the terminating zero, so a pointer that is not null must
    // point to a terminated string that is still alive. Bytes that are not valid UTF-8 turn into
    // replacement characters, so two different malformed texts can render alike.
    return text ? QString::fromUtf8(text) : QStringLiteral("<null>");
}

// Builds the table on the first call and returns the same one afterwards, so references to it and
// its rows stay valid until the program ends. Rows stand in index order from 0 to 123 without
// gaps, so position and index agree; keep that when changing a row. The value function reads the
// GS it is given at the time of the call and ignores the kind. The kind tells how the line's
// number or text is converted: by the rules in the header, a 2 makes confFlag9 (FlagNonZero) true
// but confFlag35 (FlagOne) false.
const std::vector<ConfLine>& confLines()
{
    // clang-format off
    static const std::vector<ConfLine> lines = {
        {0, QStringLiteral("cyusbConfPath"), ConfKind::Bytes, [](const GS& g) { return QString::fromStdString(g.cyusbConfPath); }},
        {1, QStringLiteral("sensorConfPath"), ConfKind::Bytes, [](const GS& g) { return QString::fromStdString(g.sensorConfPath); }},
        {2, QStringLiteral("imageWidth"), ConfKind::Int, [](const GS& g) { return QString::number(g.imageWidth); }},
        {3, QStringLiteral("imageHeight"), ConfKind::Int, [](const GS& g) { return QString::number(g.imageHeight); }},
        {4, QStringLiteral("confInt4"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt4); }},
        {5, QStringLiteral("confInt5"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt5); }},
        {6, QStringLiteral("confReal6"), ConfKind::Real, [](const GS& g) { return realText(g.confReal6); }},
        {7, QStringLiteral("confReal7"), ConfKind::Real, [](const GS& g) { return realText(g.confReal7); }},
        {8, QStringLiteral("confReal8"), ConfKind::Real, [](const GS& g) { return realText(g.confReal8); }},
        {9, QStringLiteral("confFlag9"), ConfKind::FlagNonZero, [](const GS& g) { return boolText(g.confFlag9); }},
        {10, QStringLiteral("confInt10"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt10); }},
        {11, QStringLiteral("confInt11"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt11); }},
        {12, QStringLiteral("confInt12"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt12); }},
        {13, QStringLiteral("confInt13"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt13); }},
        {14, QStringLiteral("confInt14"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt14); }},
        {15, QStringLiteral("confInt15"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt15); }},
        {16, QStringLiteral("acConfPath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.acConfPath); }},
        {17, QStringLiteral("debugDir"), ConfKind::DerivedPath, [](const GS& g) { return QString::fromStdString(g.debugDir); }},
        {18, QStringLiteral("stylusIniPath"), ConfKind::DerivedPath, [](const GS& g) { return QString::fromStdString(g.stylusIniPath); }},
        {19, QStringLiteral("penSettingsPath"), ConfKind::DerivedPath, [](const GS& g) { return QString::fromStdString(g.penSettingsPath); }},
        {20, QStringLiteral("intrinsicXmlPath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.intrinsicXmlPath); }},
        {21, QStringLiteral("distortionXmlPath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.distortionXmlPath); }},
        {22, QStringLiteral("confInt22"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt22); }},
        {23, QStringLiteral("confInt23"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt23); }},
        {24, QStringLiteral("confReal24"), ConfKind::Real, [](const GS& g) { return realText(g.confReal24); }},
        {25, QStringLiteral("confReal25"), ConfKind::Real, [](const GS& g) { return realText(g.confReal25); }},
        {26, QStringLiteral("confReal26"), ConfKind::Real, [](const GS& g) { return realText(g.confReal26); }},
        {27, QStringLiteral("confReal27"), ConfKind::Real, [](const GS& g) { return realText(g.confReal27); }},
        {28, QStringLiteral("confReal28"), ConfKind::Real, [](const GS& g) { return realText(g.confReal28); }},
        {29, QStringLiteral("confReal29"), ConfKind::Real, [](const GS& g) { return realText(g.confReal29); }},
        {30, QStringLiteral("confReal30"), ConfKind::Real, [](const GS& g) { return realText(g.confReal30); }},
        {31, QStringLiteral("confReal31"), ConfKind::Real, [](const GS& g) { return realText(g.confReal31); }},
        {32, QStringLiteral("confReal32"), ConfKind::Real, [](const GS& g) { return realText(g.confReal32); }},
        {33, QString(), ConfKind::Nothing, [](const GS&) { return QString(); }},
        {34, QStringLiteral("confInt34"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt34); }},
        {35, QStringLiteral("confFlag35"), ConfKind::FlagOne, [](const GS& g) { return boolText(g.confFlag35); }},
        {36, QStringLiteral("uinputDevicePath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.uinputDevicePath); }},
        {37, QStringLiteral("confReal37"), ConfKind::Real, [](const GS& g) { return realText(g.confReal37); }},
        {38, QStringLiteral("confReal38"), ConfKind::Real, [](const GS& g) { return realText(g.confReal38); }},
        {39, QStringLiteral("confReal39"), ConfKind::Real, [](const GS& g) { return realText(g.confReal39); }},
        {40, QStringLiteral("confReal40"), ConfKind::Real, [](const GS& g) { return realText(g.confReal40); }},
        {41, QStringLiteral("confInt41"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt41); }},
        {42, QStringLiteral("confInt42"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt42); }},
        {43, QStringLiteral("confInt43"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt43); }},
        {44, QStringLiteral("confReal44"), ConfKind::Real, [](const GS& g) { return realText(g.confReal44); }},
        {45, QStringLiteral("confReal45"), ConfKind::Real, [](const GS& g) { return realText(g.confReal45); }},
        {46, QStringLiteral("confReal46"), ConfKind::Real, [](const GS& g) { return realText(g.confReal46); }},
        {47, QStringLiteral("confReal47"), ConfKind::Real, [](const GS& g) { return realText(g.confReal47); }},
        {48, QStringLiteral("confReal48"), ConfKind::Real, [](const GS& g) { return realText(g.confReal48); }},
        {49, QStringLiteral("inputMode"), ConfKind::InputMode, [](const GS& g) { return QString::number(g.inputMode); }},
        {50, QStringLiteral("confInt50"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt50); }},
        {51, QStringLiteral("confInt51"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt51); }},
        {52, QStringLiteral("languageCode"), ConfKind::Text, [](const GS& g) { return textPointerText(g.languageCode); }},
        {53, QStringLiteral("confInt53"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt53); }},
        {54, QStringLiteral("confInt54"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt54); }},
        {55, QStringLiteral("confInt55"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt55); }},
        {56, QStringLiteral("confInt56"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt56); }},
        {57, QStringLiteral("confFlag57"), ConfKind::FlagOne, [](const GS& g) { return boolText(g.confFlag57); }},
        {58, QStringLiteral("confInt58"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt58); }},
        {59, QStringLiteral("confInt59"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt59); }},
        {60, QStringLiteral("confInt60"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt60); }},
        {61, QStringLiteral("confInt61"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt61); }},
        {62, QStringLiteral("confInt62"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt62); }},
        {63, QStringLiteral("confInt63"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt63); }},
        {64, QStringLiteral("confFlag64"), ConfKind::FlagOne, [](const GS& g) { return boolText(g.confFlag64); }},
        {65, QStringLiteral("confFlag65"), ConfKind::FlagOne, [](const GS& g) { return boolText(g.confFlag65); }},
        {66, QStringLiteral("hidgDevicePath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.hidgDevicePath); }},
        {67, QStringLiteral("confText67"), ConfKind::Text, [](const GS& g) { return textPointerText(g.confText67); }},
        {68, QStringLiteral("confText68"), ConfKind::Text, [](const GS& g) { return textPointerText(g.confText68); }},
        {69, QStringLiteral("confText69"), ConfKind::Text, [](const GS& g) { return textPointerText(g.confText69); }},
        {70, QStringLiteral("mcCachePath"), ConfKind::DerivedPath, [](const GS& g) { return QString::fromStdString(g.mcCachePath); }},
        {71, QStringLiteral("confReal71"), ConfKind::Real, [](const GS& g) { return realText(g.confReal71); }},
        {72, QStringLiteral("serialPortName"), ConfKind::Text, [](const GS& g) { return textPointerText(g.serialPortName); }},
        {73, QStringLiteral("confInt73"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt73); }},
        {74, QStringLiteral("confInt74"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt74); }},
        {75, QStringLiteral("confInt75"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt75); }},
        {76, QStringLiteral("confReal76"), ConfKind::Real, [](const GS& g) { return realText(g.confReal76); }},
        {77, QStringLiteral("confInt77"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt77); }},
        {78, QStringLiteral("confReal78"), ConfKind::Real, [](const GS& g) { return realText(g.confReal78); }},
        {79, QStringLiteral("confReal79"), ConfKind::Real, [](const GS& g) { return realText(g.confReal79); }},
        {80, QStringLiteral("confReal80"), ConfKind::Real, [](const GS& g) { return realText(g.confReal80); }},
        {81, QStringLiteral("confFlag81"), ConfKind::FlagOne, [](const GS& g) { return boolText(g.confFlag81); }},
        {82, QStringLiteral("confReal82"), ConfKind::Real, [](const GS& g) { return realText(g.confReal82); }},
        {83, QStringLiteral("fingerIniPath"), ConfKind::DerivedPath, [](const GS& g) { return QString::fromStdString(g.fingerIniPath); }},
        {84, QStringLiteral("confReal84"), ConfKind::Real, [](const GS& g) { return realText(g.confReal84); }},
        {85, QStringLiteral("confReal85"), ConfKind::Real, [](const GS& g) { return realText(g.confReal85); }},
        {86, QStringLiteral("userIniPath"), ConfKind::DerivedPath, [](const GS& g) { return QString::fromStdString(g.userIniPath); }},
        {87, QStringLiteral("confReal87"), ConfKind::Real, [](const GS& g) { return realText(g.confReal87); }},
        {88, QStringLiteral("inputEventDevicePath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.inputEventDevicePath); }},
        {89, QStringLiteral("remoteConfPath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.remoteConfPath); }},
        {90, QStringLiteral("applicationsDir"), ConfKind::Text, [](const GS& g) { return textPointerText(g.applicationsDir); }},
        {91, QStringLiteral("iconsDir"), ConfKind::Text, [](const GS& g) { return textPointerText(g.iconsDir); }},
        {92, QStringLiteral("appListIniPath"), ConfKind::Text, [](const GS& g) { return textPointerText(g.appListIniPath); }},
        {93, QStringLiteral("confInt93"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt93); }},
        {94, QStringLiteral("confFlag94"), ConfKind::FlagOne, [](const GS& g) { return boolText(g.confFlag94); }},
        {95, QStringLiteral("confReal95"), ConfKind::Real, [](const GS& g) { return realText(g.confReal95); }},
        {96, QStringLiteral("confReal96"), ConfKind::Real, [](const GS& g) { return realText(g.confReal96); }},
        {97, QStringLiteral("confInt97"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt97); }},
        {98, QStringLiteral("confInt98"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt98); }},
        {99, QStringLiteral("confInt99"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt99); }},
        {100, QStringLiteral("confReal100"), ConfKind::Real, [](const GS& g) { return realText(g.confReal100); }},
        {101, QStringLiteral("confReal101"), ConfKind::Real, [](const GS& g) { return realText(g.confReal101); }},
        {102, QStringLiteral("confReal102"), ConfKind::Real, [](const GS& g) { return realText(g.confReal102); }},
        {103, QStringLiteral("confReal103"), ConfKind::Real, [](const GS& g) { return realText(g.confReal103); }},
        {104, QStringLiteral("confReal104"), ConfKind::Real, [](const GS& g) { return realText(g.confReal104); }},
        {105, QStringLiteral("confReal105"), ConfKind::Real, [](const GS& g) { return realText(g.confReal105); }},
        {106, QStringLiteral("confInt106"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt106); }},
        {107, QStringLiteral("confInt107"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt107); }},
        {108, QStringLiteral("confInt108"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt108); }},
        {109, QStringLiteral("confReal109"), ConfKind::Real, [](const GS& g) { return realText(g.confReal109); }},
        {110, QStringLiteral("confReal110"), ConfKind::Real, [](const GS& g) { return realText(g.confReal110); }},
        {111, QStringLiteral("confReal111"), ConfKind::Real, [](const GS& g) { return realText(g.confReal111); }},
        {112, QStringLiteral("confReal112"), ConfKind::Real, [](const GS& g) { return realText(g.confReal112); }},
        {113, QStringLiteral("confInt113"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt113); }},
        {114, QStringLiteral("confInt114"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt114); }},
        {115, QStringLiteral("confInt115"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt115); }},
        {116, QStringLiteral("confInt116"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt116); }},
        {117, QStringLiteral("confReal117"), ConfKind::Real, [](const GS& g) { return realText(g.confReal117); }},
        {118, QStringLiteral("confReal118"), ConfKind::Real, [](const GS& g) { return realText(g.confReal118); }},
        {119, QStringLiteral("confInt119"), ConfKind::Int, [](const GS& g) { return QString::number(g.confInt119); }},
        {120, QStringLiteral("confReal120"), ConfKind::Real, [](const GS& g) { return realText(g.confReal120); }},
        {121, QStringLiteral("confReal121"), ConfKind::Real, [](const GS& g) { return realText(g.confReal121); }},
        {122, QStringLiteral("confReal122"), ConfKind::Real, [](const GS& g) { return realText(g.confReal122); }},
        {123, QStringLiteral("confReal123"), ConfKind::Real, [](const GS& g) { return realText(g.confReal123); }},
    };
    // clang-format on
    return lines;
}

// Takes a snapshot as text: later changes to g do not alter the returned map. The table supplies
// 123 entries, one for each of the 124 rows except row 33, and the inserts below add 38 more under
// names of their own, 161 in total. A new field of GS shows up only once it gets a table row or an
// insert here; until then a comparison of two maps cannot notice it.
QMap<QString, QString> describe(const GS& g)
{
    // QMap keeps its keys sorted, so iterating over the result goes by field name, not by line
    // number. Inserting a name twice would silently replace the first value, so names must be
    // unique across the table and the inserts below.
    QMap<QString, QString> fields;
    for (const ConfLine& line : confLines()) {
        // Row 33 sets no field and has no name. Letting it through would add an entry with an
        // empty key that stands for nothing in GS.
        if (line.kind != ConfKind::Nothing)
            fields.insert(line.name, line.value(g));
    }
    // From here on come fields that no table row names. They are read from g as stored, not worked
    // out again from imageWidth, imageHeight or other fields, so a test sees what the object
    // really holds, even if it does not fit the rest.
    fields.insert(QStringLiteral("imagePixelCount"), QString::number(g.imagePixelCount));
    fields.insert(QStringLiteral("imageCenter"), vectorText(g.imageCenter));
    fields.insert(QStringLiteral("imageHalfDiagonal"), realText(g.imageHalfDiagonal));
    // Each copy has its own key beside the field from the table, confReal71 or confReal87. Both
    // are rendered by realText(), so a test can compare the two texts directly, and a copy that
    // was not updated shows up as its own difference.
    fields.insert(QStringLiteral("confReal71Copy"), realText(g.confReal71Copy));
    fields.insert(QStringLiteral("confReal87Copy"), realText(g.confReal87Copy));
    // The two components share one entry, so a change in x alone already makes the whole vector
    // differ, and the printed text shows both values.
    fields.insert(QStringLiteral("presetVector1"), vectorText(g.presetVector1));
    fields.insert(QStringLiteral("presetVector2"), vectorText(g.presetVector2));
    fields.insert(QStringLiteral("presetVector3"), vectorText(g.presetVector3));
    fields.insert(QStringLiteral("presetVector4"), vectorText(g.presetVector4));
    fields.insert(QStringLiteral("presetVector5"), vectorText(g.presetVector5));
    fields.insert(QStringLiteral("presetVector6"), vectorText(g.presetVector6));
    // Integers are written in decimal in full, with no rounding and no digit grouping, so equal
    // text means equal value.
    fields.insert(QStringLiteral("presetInt1"), QString::number(g.presetInt1));
    fields.insert(QStringLiteral("presetInt2"), QString::number(g.presetInt2));
    fields.insert(QStringLiteral("presetInt3"), QString::number(g.presetInt3));
    fields.insert(QStringLiteral("presetInt4"), QString::number(g.presetInt4));
    fields.insert(QStringLiteral("presetInt5"), QString::number(g.presetInt5));
    fields.insert(QStringLiteral("presetInt6"), QString::number(g.presetInt6));
    fields.insert(QStringLiteral("presetInt7"), QString::number(g.presetInt7));
    fields.insert(QStringLiteral("presetReal1"), realText(g.presetReal1));
    fields.insert(QStringLiteral("presetFlag1"), boolText(g.presetFlag1));
    fields.insert(QStringLiteral("presetFlag2"), boolText(g.presetFlag2));
    fields.insert(QStringLiteral("presetFlag3"), boolText(g.presetFlag3));
    // These four go into the map as they are, without a helper. A null QString and an empty one
    // compare equal, so unlike the text pointers they do not show whether the value was ever set.
    fields.insert(QStringLiteral("updaterName"), g.updaterName);
    fields.insert(QStringLiteral("runGuardKey"), g.runGuardKey);
    fields.insert(QStringLiteral("fifoPath"), g.fifoPath);
    fields.insert(QStringLiteral("refifoPath"), g.refifoPath);
    fields.insert(QStringLiteral("screenWidth"), QString::number(g.screenWidth));
    fields.insert(QStringLiteral("screenHeight"), QString::number(g.screenHeight));
    fields.insert(QStringLiteral("profile"), QString::number(g.profile));
    fields.insert(QStringLiteral("autoStart"), boolText(g.autoStart));
    // Written as a number, not as a flag, so values other than 0 and 1 stay distinct in the map.
    fields.insert(QStringLiteral("pointerMode"), QString::number(g.pointerMode));
    // The value is fetched once through load(), and the other fields by plain reads. The map as a
    // whole is therefore not one consistent moment if another thread changes g meanwhile; call
    // describe() while nothing else writes to the object.
    fields.insert(QStringLiteral("cpuState"), QString::number(g.cpuState.load()));
    // The user reals keep all 17 digits as well, so a value that was rounded when stored differs
    // from the exact one: 0.1 kept as a float and widened again reads "0.10000000149011612".
    fields.insert(QStringLiteral("userReal1"), realText(g.userReal1));
    fields.insert(QStringLiteral("userReal2"), realText(g.userReal2));
    fields.insert(QStringLiteral("userReal3"), realText(g.userReal3));
    fields.insert(QStringLiteral("userReal4"), realText(g.userReal4));
    fields.insert(QStringLiteral("userReal5"), realText(g.userReal5));
    fields.insert(QStringLiteral("userReal6"), realText(g.userReal6));
    return fields;
}
