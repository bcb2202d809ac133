<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AlreadyRunningMessage</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Toskal application is already running.</source>
        <translation>Toskal läuft bereits.</translation>
    </message>
    <message>
        <source>Toskal cannot start: %1.</source>
        <translation>Toskal kann nicht starten: %1.</translation>
    </message>
</context>
<context>
    <name>AspectRatioWarningPages</name>
    <message>
        <source>This Screen is not set to a widescreen (16:9) resolution.&lt;br&gt;&lt;br&gt;
                   If the touch accuracy is not satisfactory, &lt;b&gt;choose one of the following options or ignore:&lt;/b&gt;</source>
        <translation>Dieser Bildschirm ist nicht auf ein Breitbildformat (16:9) eingestellt.&lt;br&gt;&lt;br&gt;Ist die Touch-Eingabe ungenau, &lt;b&gt;wählen Sie eine der folgenden Optionen oder ignorieren Sie den Hinweis:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>Correct Offset</source>
        <translation>Versatz korrigieren</translation>
    </message>
    <message>
        <source>Change graphics settings</source>
        <translation>Grafikeinstellungen</translation>
    </message>
    <message>
        <source>Apply one of the following changes to achieve better touch accuracy:</source>
        <translation>Mit einer dieser Änderungen wird die Touch-Eingabe genauer:</translation>
    </message>
    <message>
        <source>Change your graphics scaling to &quot;Scale Fullscreen&quot; or &quot;Maintain Display Scaling&quot;
                      inside the Graphics Control Panel of you graphics card.</source>
        <translation>Stellen Sie in der Systemsteuerung Ihrer Grafikkarte die Skalierung auf „Vollbild skalieren“ oder „Anzeigeskalierung beibehalten“.</translation>
    </message>
    <message>
        <source>Set a 16:9 resolution such as 1360x768, 1600x900 or 1920x1080.</source>
        <translation>Wählen Sie eine 16:9-Auflösung wie 1360×768, 1600×900 oder 1920×1080.</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Close this dialog</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>AspectRatioWarningView</name>
    <message>
        <source>Screen resolution</source>
        <translation>Bildschirmauflösung</translation>
    </message>
</context>
<context>
    <name>CButton</name>
    <message>
        <source>Unavailable while the engine is not ready</source>
        <translation>Nicht verfügbar, solange die Engine nicht bereit ist</translation>
    </message>
</context>
<context>
    <name>CRadioButton</name>
    <message>
        <source>Unavailable while the engine is not ready</source>
        <translation>Nicht verfügbar, solange die Engine nicht bereit ist</translation>
    </message>
</context>
<context>
    <name>CSelectionButton</name>
    <message>
        <source>Unavailable while the engine is not ready</source>
        <translation>Nicht verfügbar, solange die Engine nicht bereit ist</translation>
    </message>
</context>
<context>
    <name>EngineEnds</name>
    <message>
        <source>killed by signal %1</source>
        <translation>durch Signal %1 abgebrochen</translation>
    </message>
    <message>
        <source>killed by signal %1 (%2)</source>
        <translation>durch Signal %1 (%2) abgebrochen</translation>
    </message>
    <message>
        <source>exit code %1</source>
        <translation>Exit-Code %1</translation>
    </message>
    <message>
        <source>The engine ended once: %1.</source>
        <translation>Die Engine wurde einmal beendet: %1.</translation>
    </message>
    <message>
        <source>The engine ended %1 times: %2.</source>
        <translation>Die Engine wurde %1-mal beendet: %2.</translation>
    </message>
</context>
<context>
    <name>EngineFailureView</name>
    <message>
        <source>The engine printed nothing.</source>
        <translation>Die Engine hat nichts ausgegeben.</translation>
    </message>
    <message>
        <source>Restart Engine</source>
        <translation>Engine neu starten</translation>
    </message>
    <message>
        <source>Engine failure</source>
        <translation>Engine-Fehler</translation>
    </message>
    <message>
        <source>Engine output</source>
        <translation>Ausgabe der Engine</translation>
    </message>
    <message>
        <source>The engine&apos;s last lines</source>
        <translation>Die letzten Zeilen der Engine</translation>
    </message>
</context>
<context>
    <name>EngineState</name>
    <message>
        <source>Started and ready</source>
        <translation>Gestartet und bereit</translation>
    </message>
    <message>
        <source>Not connected to Toskal.&lt;br&gt;Please connect the USB cable.</source>
        <translation>Keine Verbindung zu Toskal.&lt;br&gt;Bitte schließen Sie das USB-Kabel an.</translation>
    </message>
    <message>
        <source>Light disturbance detected.</source>
        <translation>Störendes Licht erkannt.</translation>
    </message>
    <message>
        <source>Calibration aborted.</source>
        <translation>Kalibrierung abgebrochen.</translation>
    </message>
    <message>
        <source>Calibration failed, please try again.</source>
        <translation>Kalibrierung fehlgeschlagen.&lt;br&gt;Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Started, Toskal not calibrated.</source>
        <translation>Gestartet, Toskal ist nicht kalibriert.</translation>
    </message>
    <message>
        <source>A problem occured, please wait...</source>
        <translation>Ein Problem ist aufgetreten, bitte warten …</translation>
    </message>
    <message>
        <source>A problem occured, please restart Toskal.</source>
        <translation>Ein Problem ist aufgetreten.&lt;br&gt;Bitte starten Sie Toskal neu.</translation>
    </message>
    <message>
        <source>Last action failed please try again.</source>
        <translation>Die letzte Aktion ist fehlgeschlagen.&lt;br&gt;Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Starting up...</source>
        <translation>Wird gestartet …</translation>
    </message>
</context>
<context>
    <name>InputChoices</name>
    <message>
        <source>Finger</source>
        <translation>Finger</translation>
    </message>
    <message>
        <source>Stylus</source>
        <translation>Stift</translation>
    </message>
</context>
<context>
    <name>InputSelection</name>
    <message>
        <source>Select Input</source>
        <translation>Eingabe wählen</translation>
    </message>
</context>
<context>
    <name>LoadingIndicator</name>
    <message>
        <source>Busy</source>
        <translation>Beschäftigt</translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>Log lines</source>
        <translation>Protokollzeilen</translation>
    </message>
    <message>
        <source>The application&apos;s most recent log lines, newest last</source>
        <translation>Die neuesten Protokollzeilen der Anwendung, die neueste zuletzt</translation>
    </message>
</context>
<context>
    <name>LogWindow</name>
    <message>
        <source>Log Window</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Log lines</source>
        <translation>Protokollzeilen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Restart Engine</source>
        <translation>Engine neu starten</translation>
    </message>
    <message>
        <source>Save Diagnostics...</source>
        <translation>Diagnosedaten speichern …</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Hide</source>
        <translation>&amp;Ausblenden</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Single Input</source>
        <translation>&amp;Einzeleingabe</translation>
    </message>
    <message>
        <source>&amp;Multi Input</source>
        <translation>&amp;Mehrfacheingabe</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Kalibrierung</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Toskal not calibrated. Please Calibrate!</source>
        <translation>Toskal ist nicht kalibriert. Bitte kalibrieren Sie es!</translation>
    </message>
    <message>
        <source>Running in background, you can open and quit the window from the menubar.</source>
        <translation>Toskal läuft im Hintergrund weiter. Über die Menüleiste können Sie das Fenster öffnen und Toskal beenden.</translation>
    </message>
    <message>
        <source>Running in background, you can open and quit the window from the icon-tray.</source>
        <translation>Toskal läuft im Hintergrund weiter. Über das Symbol im Infobereich können Sie das Fenster öffnen und Toskal beenden.</translation>
    </message>
    <message>
        <source>Running in background, you can open the window again from the Activities overview or by starting Toskal again.</source>
        <translation>Toskal läuft im Hintergrund weiter. Sie öffnen das Fenster wieder über die Aktivitäten-Übersicht oder indem Sie Toskal erneut starten.</translation>
    </message>
    <message>
        <source>Running in background, you can open the window again from the task bar or by starting Toskal again.</source>
        <translation>Toskal läuft im Hintergrund weiter. Sie öffnen das Fenster wieder über die Taskleiste oder indem Sie Toskal erneut starten.</translation>
    </message>
    <message>
        <source>Calibration is paused! Mouse/Touch will not work</source>
        <translation>Kalibrierung angehalten! Maus und Touch-Eingabe funktionieren nicht</translation>
    </message>
    <message>
        <source>Calibration resumed</source>
        <translation>Kalibrierung fortgesetzt</translation>
    </message>
    <message>
        <source>Single Input(Mouse) mode is active</source>
        <translation>Einzeleingabe (Maus) ist aktiv</translation>
    </message>
    <message>
        <source>Multi Input (Touch) mode is active</source>
        <translation>Mehrfacheingabe (Touch) ist aktiv</translation>
    </message>
    <message>
        <source>Save Diagnostics</source>
        <translation>Diagnosedaten speichern</translation>
    </message>
    <message>
        <source>Compressed archives (*.tar.gz)</source>
        <translation>Komprimierte Archive (*.tar.gz)</translation>
    </message>
    <message>
        <source>Diagnostics saved to %1</source>
        <translation>Diagnosedaten gespeichert unter %1</translation>
    </message>
    <message>
        <source>Diagnostics not saved: %1</source>
        <translation>Diagnosedaten nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>Open Toskal</source>
        <translation>Toskal öffnen</translation>
    </message>
    <message>
        <source>Toskal is not connected. Please connect the USB cable.</source>
        <translation>Toskal ist nicht verbunden. Bitte schließen Sie das USB-Kabel an.</translation>
    </message>
    <message>
        <source>Toskal detected a light disturbance.</source>
        <translation>Toskal hat eine Lichtstörung erkannt.</translation>
    </message>
    <message>
        <source>The calibration was aborted.</source>
        <translation>Die Kalibrierung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The calibration failed, please try again.</source>
        <translation>Die Kalibrierung ist fehlgeschlagen, bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The Toskal engine stopped and is being started again.</source>
        <translation>Die Toskal-Engine wurde beendet und wird neu gestartet.</translation>
    </message>
    <message>
        <source>The Toskal engine stopped too often and was given up. Please restart Toskal.</source>
        <translation>Die Toskal-Engine wurde zu oft beendet und wird nicht mehr gestartet. Bitte starten Sie Toskal neu.</translation>
    </message>
    <message>
        <source>The last action failed, please try again.</source>
        <translation>Die letzte Aktion ist fehlgeschlagen, bitte versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>SdkHelper</name>
    <message>
        <source>The engine program %1 is missing.</source>
        <translation>Das Engine-Programm %1 fehlt.</translation>
    </message>
    <message>
        <source>The engine program %1 is not executable.</source>
        <translation>Das Engine-Programm %1 ist nicht ausführbar.</translation>
    </message>
    <message>
        <source>The engine program %1 could not be started: %2</source>
        <translation>Das Engine-Programm %1 konnte nicht gestartet werden: %2</translation>
    </message>
</context>
<context>
    <name>SelectionView</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Closes this view</source>
        <translation>Schließt diese Ansicht</translation>
    </message>
</context>
<context>
    <name>SettingsChoices</name>
    <message>
        <source>Autostart</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Disable CPU Idle</source>
        <translation>Kein CPU-Ruhezustand</translation>
    </message>
    <message>
        <source>Disables CPU idle state</source>
        <translation>Schaltet den Ruhezustand des Prozessors ab</translation>
    </message>
    <message>
        <source>Stress Mode</source>
        <translation>Stressmodus</translation>
    </message>
    <message>
        <source>Keeps CPU active</source>
        <translation>Hält den Prozessor aktiv</translation>
    </message>
    <message>
        <source>Sensor Viewer</source>
        <translation>Sensoransicht</translation>
    </message>
    <message>
        <source>Correct Offset</source>
        <translation>Versatz korrigieren</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen …</translation>
    </message>
    <message>
        <source>The engine could not be started.</source>
        <translation>Die Engine konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Auto Calibration</source>
        <translation>Auto-Kalibrierung</translation>
    </message>
    <message>
        <source>Touch Calibration</source>
        <translation>Touch-Kalibrierung</translation>
    </message>
    <message>
        <source>Manual Calibration</source>
        <translation>Manuelle Kalibrierung</translation>
    </message>
    <message>
        <source>Scanrail Calibration</source>
        <translation>Scanrail-Kalibrierung</translation>
    </message>
    <message>
        <source>Finger</source>
        <translation>Finger</translation>
    </message>
    <message>
        <source>Stylus</source>
        <translation>Stift</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Status and calibration</source>
        <translation>Status und Kalibrierung</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Engine status</source>
        <translation>Engine-Status</translation>
    </message>
    <message>
        <source>Calibrates the touch input automatically</source>
        <translation>Kalibriert die Toucheingabe automatisch</translation>
    </message>
    <message>
        <source>Starts the calibration: touch the points shown on the screen</source>
        <translation>Startet die Kalibrierung: Berühren Sie die angezeigten Punkte auf dem Bildschirm</translation>
    </message>
    <message>
        <source>Starts the calibration: touch the points shown on the screen with the stylus</source>
        <translation>Startet die Kalibrierung: Berühren Sie die angezeigten Punkte auf dem Bildschirm mit dem Stift</translation>
    </message>
    <message>
        <source>Input type; opens the choice between finger and stylus</source>
        <translation>Eingabeart; öffnet die Auswahl zwischen Finger und Stift</translation>
    </message>
    <message>
        <source>Opens the settings</source>
        <translation>Öffnet die Einstellungen</translation>
    </message>
</context>
</TS>
