<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AlreadyRunningMessage</name>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Toskal application is already running.</source>
        <translation>L’application Toskal est déjà en cours d’exécution.</translation>
    </message>
    <message>
        <source>Toskal cannot start: %1.</source>
        <translation>Toskal ne peut pas démarrer : %1.</translation>
    </message>
</context>
<context>
    <name>AspectRatioWarningPages</name>
    <message>
        <source>This Screen is not set to a widescreen (16:9) resolution.&lt;br&gt;&lt;br&gt;
                   If the touch accuracy is not satisfactory, &lt;b&gt;choose one of the following options or ignore:&lt;/b&gt;</source>
        <translation>Cet écran n’utilise pas une résolution au format large (16:9).&lt;br&gt;&lt;br&gt;Si la précision tactile ne vous convient pas, &lt;b&gt;choisissez l’une des options suivantes ou ignorez ce message&#xa0;:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Correct Offset</source>
        <translation>Corriger le décalage</translation>
    </message>
    <message>
        <source>Change graphics settings</source>
        <translation>Réglages graphiques</translation>
    </message>
    <message>
        <source>Apply one of the following changes to achieve better touch accuracy:</source>
        <translation>Pour une saisie tactile plus précise, au choix&#xa0;:</translation>
    </message>
    <message>
        <source>Change your graphics scaling to &quot;Scale Fullscreen&quot; or &quot;Maintain Display Scaling&quot;
                      inside the Graphics Control Panel of you graphics card.</source>
        <translation>Dans le panneau de configuration de votre carte graphique, réglez la mise à l’échelle sur «&#xa0;Plein écran&#xa0;» ou «&#xa0;Conserver la mise à l’échelle de l’affichage&#xa0;».</translation>
    </message>
    <message>
        <source>Set a 16:9 resolution such as 1360x768, 1600x900 or 1920x1080.</source>
        <translation>Choisissez une résolution 16:9, par exemple 1360×768, 1600×900 ou 1920×1080.</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Close this dialog</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>AspectRatioWarningView</name>
    <message>
        <source>Screen resolution</source>
        <translation>Résolution de l’écran</translation>
    </message>
</context>
<context>
    <name>CButton</name>
    <message>
        <source>Unavailable while the engine is not ready</source>
        <translation>Indisponible tant que le moteur n’est pas prêt</translation>
    </message>
</context>
<context>
    <name>CRadioButton</name>
    <message>
        <source>Unavailable while the engine is not ready</source>
        <translation>Indisponible tant que le moteur n’est pas prêt</translation>
    </message>
</context>
<context>
    <name>CSelectionButton</name>
    <message>
        <source>Unavailable while the engine is not ready</source>
        <translation>Indisponible tant que le moteur n’est pas prêt</translation>
    </message>
</context>
<context>
    <name>EngineEnds</name>
    <message>
        <source>killed by signal %1</source>
        <translation>arrêté par le signal %1</translation>
    </message>
    <message>
        <source>killed by signal %1 (%2)</source>
        <translation>arrêté par le signal %1 (%2)</translation>
    </message>
    <message>
        <source>exit code %1</source>
        <translation>code de sortie %1</translation>
    </message>
    <message>
        <source>The engine ended once: %1.</source>
        <translation>Le moteur s’est arrêté une fois&#xa0;: %1.</translation>
    </message>
    <message>
        <source>The engine ended %1 times: %2.</source>
        <translation>Le moteur s’est arrêté %1&#xa0;fois&#xa0;: %2.</translation>
    </message>
</context>
<context>
    <name>EngineFailureView</name>
    <message>
        <source>The engine printed nothing.</source>
        <translation>Le moteur n’a rien affiché.</translation>
    </message>
    <message>
        <source>Restart Engine</source>
        <translation>Redémarrer le moteur</translation>
    </message>
    <message>
        <source>Engine failure</source>
        <translation>Défaillance du moteur</translation>
    </message>
    <message>
        <source>Engine output</source>
        <translation>Sortie du moteur</translation>
    </message>
    <message>
        <source>The engine&apos;s last lines</source>
        <translation>Les dernières lignes du moteur</translation>
    </message>
</context>
<context>
    <name>EngineState</name>
    <message>
        <source>Started and ready</source>
        <translation>Démarré et prêt</translation>
    </message>
    <message>
        <source>Not connected to Toskal.&lt;br&gt;Please connect the USB cable.</source>
        <translation>Toskal n’est pas connecté.&lt;br&gt;Veuillez brancher le câble USB.</translation>
    </message>
    <message>
        <source>Light disturbance detected.</source>
        <translation>Perturbation lumineuse détectée.</translation>
    </message>
    <message>
        <source>Calibration aborted.</source>
        <translation>Étalonnage interrompu.</translation>
    </message>
    <message>
        <source>Calibration failed, please try again.</source>
        <translation>Échec de l’étalonnage, veuillez réessayer.</translation>
    </message>
    <message>
        <source>Started, Toskal not calibrated.</source>
        <translation>Démarré, Toskal n’est pas étalonné.</translation>
    </message>
    <message>
        <source>A problem occured, please wait...</source>
        <translation>Un problème est survenu, veuillez patienter…</translation>
    </message>
    <message>
        <source>A problem occured, please restart Toskal.</source>
        <translation>Un problème est survenu.&lt;br&gt;Veuillez redémarrer Toskal.</translation>
    </message>
    <message>
        <source>Last action failed please try again.</source>
        <translation>La dernière action a échoué.&lt;br&gt;Veuillez réessayer.</translation>
    </message>
    <message>
        <source>Starting up...</source>
        <translation>Démarrage…</translation>
    </message>
</context>
<context>
    <name>InputChoices</name>
    <message>
        <source>Finger</source>
        <translation>Doigt</translation>
    </message>
    <message>
        <source>Stylus</source>
        <translation>Stylet</translation>
    </message>
</context>
<context>
    <name>InputSelection</name>
    <message>
        <source>Select Input</source>
        <translation>Mode de saisie</translation>
    </message>
</context>
<context>
    <name>LoadingIndicator</name>
    <message>
        <source>Busy</source>
        <translation>Occupé</translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>Log lines</source>
        <translation>Lignes du journal</translation>
    </message>
    <message>
        <source>The application&apos;s most recent log lines, newest last</source>
        <translation>Les lignes de journal les plus récentes de l’application, la plus récente en dernier</translation>
    </message>
</context>
<context>
    <name>LogWindow</name>
    <message>
        <source>Log Window</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Log lines</source>
        <translation>Lignes du journal</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Restart Engine</source>
        <translation>Redémarrer le moteur</translation>
    </message>
    <message>
        <source>Save Diagnostics...</source>
        <translation>Enregistrer les diagnostics…</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Hide</source>
        <translation>&amp;Masquer</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Réinitialiser</translation>
    </message>
    <message>
        <source>&amp;Single Input</source>
        <translation>Saisie &amp;unique</translation>
    </message>
    <message>
        <source>&amp;Multi Input</source>
        <translation>Saisie &amp;multiple</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Étalonnage</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Saisie</translation>
    </message>
    <message>
        <source>Toskal not calibrated. Please Calibrate!</source>
        <translation>Toskal n’est pas étalonné. Veuillez l’étalonner&#xa0;!</translation>
    </message>
    <message>
        <source>Running in background, you can open and quit the window from the menubar.</source>
        <translation>Toskal reste actif en arrière-plan. Vous pouvez ouvrir la fenêtre et quitter Toskal depuis la barre de menus.</translation>
    </message>
    <message>
        <source>Running in background, you can open and quit the window from the icon-tray.</source>
        <translation>Toskal reste actif en arrière-plan. Vous pouvez ouvrir la fenêtre et quitter Toskal depuis son icône dans la zone de notification.</translation>
    </message>
    <message>
        <source>Running in background, you can open the window again from the Activities overview or by starting Toskal again.</source>
        <translation>Toskal reste actif en arrière-plan. Vous pouvez rouvrir la fenêtre depuis la vue d’ensemble des activités ou en relançant Toskal.</translation>
    </message>
    <message>
        <source>Running in background, you can open the window again from the task bar or by starting Toskal again.</source>
        <translation>Toskal reste actif en arrière-plan. Vous pouvez rouvrir la fenêtre depuis la barre des tâches ou en relançant Toskal.</translation>
    </message>
    <message>
        <source>Calibration is paused! Mouse/Touch will not work</source>
        <translation>Étalonnage en pause&#xa0;! La souris et le toucher ne fonctionnent pas</translation>
    </message>
    <message>
        <source>Calibration resumed</source>
        <translation>Étalonnage repris</translation>
    </message>
    <message>
        <source>Single Input(Mouse) mode is active</source>
        <translation>Mode saisie unique (souris) activé</translation>
    </message>
    <message>
        <source>Multi Input (Touch) mode is active</source>
        <translation>Mode saisie multiple (tactile) activé</translation>
    </message>
    <message>
        <source>Save Diagnostics</source>
        <translation>Enregistrer les diagnostics</translation>
    </message>
    <message>
        <source>Compressed archives (*.tar.gz)</source>
        <translation>Archives compressées (*.tar.gz)</translation>
    </message>
    <message>
        <source>Diagnostics saved to %1</source>
        <translation>Diagnostics enregistrés dans %1</translation>
    </message>
    <message>
        <source>Diagnostics not saved: %1</source>
        <translation>Diagnostics non enregistrés&#xa0;: %1</translation>
    </message>
    <message>
        <source>Open Toskal</source>
        <translation>Ouvrir Toskal</translation>
    </message>
    <message>
        <source>Toskal is not connected. Please connect the USB cable.</source>
        <translation>Toskal n’est pas connecté. Veuillez brancher le câble USB.</translation>
    </message>
    <message>
        <source>Toskal detected a light disturbance.</source>
        <translation>Toskal a détecté une perturbation lumineuse.</translation>
    </message>
    <message>
        <source>The calibration was aborted.</source>
        <translation>L’étalonnage a été interrompu.</translation>
    </message>
    <message>
        <source>The calibration failed, please try again.</source>
        <translation>L’étalonnage a échoué, veuillez réessayer.</translation>
    </message>
    <message>
        <source>The Toskal engine stopped and is being started again.</source>
        <translation>Le moteur de Toskal s’est arrêté et redémarre.</translation>
    </message>
    <message>
        <source>The Toskal engine stopped too often and was given up. Please restart Toskal.</source>
        <translation>Le moteur de Toskal s’est arrêté trop souvent et ne sera plus relancé. Veuillez redémarrer Toskal.</translation>
    </message>
    <message>
        <source>The last action failed, please try again.</source>
        <translation>La dernière action a échoué, veuillez réessayer.</translation>
    </message>
</context>
<context>
    <name>SdkHelper</name>
    <message>
        <source>The engine program %1 is missing.</source>
        <translation>Le programme du moteur %1 est introuvable.</translation>
    </message>
    <message>
        <source>The engine program %1 is not executable.</source>
        <translation>Le programme du moteur %1 n’est pas exécutable.</translation>
    </message>
    <message>
        <source>The engine program %1 could not be started: %2</source>
        <translation>Le programme du moteur %1 n’a pas pu être lancé&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>SelectionView</name>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Closes this view</source>
        <translation>Ferme cette vue</translation>
    </message>
</context>
<context>
    <name>SettingsChoices</name>
    <message>
        <source>Autostart</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <source>Disable CPU Idle</source>
        <translation>Pas de veille du processeur</translation>
    </message>
    <message>
        <source>Disables CPU idle state</source>
        <translation>Désactive la mise en veille du processeur</translation>
    </message>
    <message>
        <source>Stress Mode</source>
        <translation>Mode stress</translation>
    </message>
    <message>
        <source>Keeps CPU active</source>
        <translation>Maintient le processeur actif</translation>
    </message>
    <message>
        <source>Sensor Viewer</source>
        <translation>Vue du capteur</translation>
    </message>
    <message>
        <source>Correct Offset</source>
        <translation>Corriger le décalage</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Loading...</source>
        <translation>Chargement…</translation>
    </message>
    <message>
        <source>The engine could not be started.</source>
        <translation>Le moteur n’a pas pu être lancé.</translation>
    </message>
    <message>
        <source>Auto Calibration</source>
        <translation>Étalonnage auto</translation>
    </message>
    <message>
        <source>Touch Calibration</source>
        <translation>Étalonnage tactile</translation>
    </message>
    <message>
        <source>Manual Calibration</source>
        <translation>Étalonnage manuel</translation>
    </message>
    <message>
        <source>Scanrail Calibration</source>
        <translation>Étalonnage Scanrail</translation>
    </message>
    <message>
        <source>Finger</source>
        <translation>Doigt</translation>
    </message>
    <message>
        <source>Stylus</source>
        <translation>Stylet</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Status and calibration</source>
        <translation>État et étalonnage</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Engine status</source>
        <translation>État du moteur</translation>
    </message>
    <message>
        <source>Calibrates the touch input automatically</source>
        <translation>Étalonne automatiquement la saisie tactile</translation>
    </message>
    <message>
        <source>Starts the calibration: touch the points shown on the screen</source>
        <translation>Lance l’étalonnage : touchez les points affichés à l’écran</translation>
    </message>
    <message>
        <source>Starts the calibration: touch the points shown on the screen with the stylus</source>
        <translation>Lance l’étalonnage : touchez avec le stylet les points affichés à l’écran</translation>
    </message>
    <message>
        <source>Input type; opens the choice between finger and stylus</source>
        <translation>Type de saisie ; ouvre le choix entre doigt et stylet</translation>
    </message>
    <message>
        <source>Opens the settings</source>
        <translation>Ouvre les paramètres</translation>
    </message>
</context>
</TS>
