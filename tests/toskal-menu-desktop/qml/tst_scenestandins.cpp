// The scene's suites run against stand-ins for "mainwindow" and "sdk". These
// checks fail when the stand-ins and the real objects disagree on what the
// scene calls, so a renamed or changed slot cannot pass the scene's suites
// unnoticed. The state singletons are the real objects in the suites too;
// here every member the scene names on them must exist, since a binding to
// a misspelt property only reads undefined.
#include "enginestate.h"
#include "mainwindow.h"
#include "scenestandins.h"
#include "scenestate.h"
#include "sdkhelper.h"

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

Q_DECLARE_METATYPE(const QMetaObject*)

namespace
{

// The methods the scene documents and scripts call on a context property,
// or, with a pattern for any member, what they name on an object.
QSet<QString> calledByScene(const QString& object, const QString& member = QStringLiteral("(\\w+)\\s*\\("))
{
    QSet<QString> names;
    const QRegularExpression call(QStringLiteral("\\b%1\\.").arg(object) + member);
    QDirIterator it(QStringLiteral(TOSKAL_QML_DIR), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto matches = call.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            names.insert(matches.next().captured(1));
    }
    return names;
}

// Public slots and invokables by signature: what the scene can call.
QSet<QByteArray> callable(const QMetaObject& meta, int from)
{
    QSet<QByteArray> signatures;
    for (int i = from; i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.access() == QMetaMethod::Public &&
            (method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method))
            signatures.insert(method.methodSignature());
    }
    return signatures;
}

bool hasCallable(const QMetaObject& meta, const QString& name)
{
    for (const QByteArray& signature : callable(meta, 0)) {
        if (signature.left(signature.indexOf('(')) == name.toLatin1())
            return true;
    }
    return false;
}

} // namespace

class tst_SceneStandIns : public QObject
{
    Q_OBJECT
private slots:
    void sceneCallsExist_data();
    void sceneCallsExist();
    void standInsMatchTheRealSignatures_data();
    void standInsMatchTheRealSignatures();
    void sceneNamesOnlyWhatTheStateHas_data();
    void sceneNamesOnlyWhatTheStateHas();
};

void tst_SceneStandIns::sceneCallsExist_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<const QMetaObject*>("real");
    QTest::addColumn<const QMetaObject*>("standIn");
    const QSet<QString> controllerCalls = calledByScene(QStringLiteral("mainwindow"));
    const QSet<QString> sdkCalls = calledByScene(QStringLiteral("sdk"));
    // An empty list means the search itself broke. The scene gives every
    // command through the controller's runCommand, none through "sdk".
    QVERIFY(controllerCalls.contains(QStringLiteral("runCommand")));
    QVERIFY2(sdkCalls.isEmpty(), qPrintable(QStringList(sdkCalls.values()).join(QLatin1Char(' '))));
    for (const QString& name : controllerCalls)
        QTest::addRow("mainwindow.%s", qPrintable(name))
            << name << &MainWindow::staticMetaObject << &FakeMainWindow::staticMetaObject;
    for (const QString& name : sdkCalls)
        QTest::addRow("sdk.%s", qPrintable(name))
            << name << &SdkHelper::staticMetaObject << &FakeSdk::staticMetaObject;
}

// Every method the scene calls exists, callable, on the real object and on
// its stand-in.
void tst_SceneStandIns::sceneCallsExist()
{
    QFETCH(QString, name);
    QFETCH(const QMetaObject*, real);
    QFETCH(const QMetaObject*, standIn);
    QVERIFY2(hasCallable(*real, name),
             qPrintable(QStringLiteral("%1 lacks %2").arg(real->className(), name)));
    QVERIFY2(hasCallable(*standIn, name),
             qPrintable(QStringLiteral("%1 lacks %2").arg(standIn->className(), name)));
}

void tst_SceneStandIns::standInsMatchTheRealSignatures_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<const QMetaObject*>("real");
    // The stand-ins' own helpers for the suites.
    const QSet<QByteArray> helpers{QByteArrayLiteral("clear()")};
    const std::pair<const QMetaObject*, const QMetaObject*> pairs[] = {
        {&FakeMainWindow::staticMetaObject, &MainWindow::staticMetaObject},
        {&FakeSdk::staticMetaObject, &SdkHelper::staticMetaObject},
    };
    for (const auto& [standIn, real] : pairs) {
        for (const QByteArray& signature : callable(*standIn, standIn->methodOffset())) {
            if (!helpers.contains(signature))
                QTest::addRow("%s::%s", standIn->className(), signature.constData()) << signature << real;
        }
    }
}

// What a stand-in offers the scene, the real object offers with the same
// parameters: a scene call that works against the stand-in works for real.
void tst_SceneStandIns::standInsMatchTheRealSignatures()
{
    QFETCH(QByteArray, signature);
    QFETCH(const QMetaObject*, real);
    QVERIFY2(
        callable(*real, 0).contains(signature),
        qPrintable(
            QStringLiteral("%1 has no public %2").arg(real->className(), QString::fromLatin1(signature))));
}

void tst_SceneStandIns::sceneNamesOnlyWhatTheStateHas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<const QMetaObject*>("state");
    const std::pair<const char*, const QMetaObject*> singletons[] = {
        {"EngineState", &EngineState::staticMetaObject},
        {"SceneState", &SceneState::staticMetaObject},
    };
    for (const auto& [object, meta] : singletons) {
        const QSet<QString> names = calledByScene(QLatin1String(object), QStringLiteral("(\\w+)"));
        // The scene binds to both; an empty list means the search broke.
        QVERIFY2(!names.isEmpty(), object);
        for (const QString& name : names)
            QTest::addRow("%s.%s", object, qPrintable(name)) << name << meta;
    }
}

// A property or a public slot of the real object.
void tst_SceneStandIns::sceneNamesOnlyWhatTheStateHas()
{
    QFETCH(QString, name);
    QFETCH(const QMetaObject*, state);
    QVERIFY2(state->indexOfProperty(qPrintable(name)) >= 0 || hasCallable(*state, name),
             qPrintable(QStringLiteral("%1 has no %2").arg(state->className(), name)));
}

QTEST_GUILESS_MAIN(tst_SceneStandIns)

#include "tst_scenestandins.moc"
