<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>DetailView</name>
    <message>
        <source>Crash Report</source>
        <translation>Crash Report</translation>
    </message>
    <message>
        <source>Print(&amp;P)...</source>
        <translation>Print(&amp;P)...</translation>
    </message>
    <message>
        <source>Close(&amp;C)</source>
        <translation>Close(&amp;C)</translation>
    </message>
    <message>
        <source>(The report is longer; the rest is not shown here but will be sent.)</source>
        <translation>(The report is longer; the rest is not shown here but will be sent.)</translation>
    </message>
</context>
<context>
    <name>Fellwick</name>
    <message>
        <source>OXU Fellwick</source>
        <translation>OXU Fellwick</translation>
    </message>
    <message>
        <source>Very sorry, %1 crashed. It will exit automatically. We apologize for the inconvenience sincerely.</source>
        <translation>Very sorry, %1 crashed. It will exit automatically. We apologize for the inconvenience sincerely.</translation>
    </message>
    <message>
        <source>Maybe the crash will result in the incomplete task, we are very sorry for that.</source>
        <translation>Maybe the crash will result in the incomplete task, we are very sorry for that.</translation>
    </message>
    <message>
        <source>We appreciate that you send the crash report to us (Marlowen Co., LTD.). It will help us to improve the quality of the software. We recommend that you provide your information to us, for the further contact.</source>
        <translation>We appreciate that you send the crash report to us (Marlowen Co., LTD.). It will help us to improve the quality of the software. We recommend that you provide your information to us, for the further contact.</translation>
    </message>
    <message>
        <source>This report will be totally used as a technical data and be kept in secret. It will not in commercial use.</source>
        <translation>This report will be totally used as a technical data and be kept in secret. It will not in commercial use.</translation>
    </message>
    <message>
        <source>OXU Card</source>
        <translation>OXU Card</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Cellphone</source>
        <translation>Cellphone</translation>
    </message>
    <message>
        <source>Fixed phone</source>
        <translation>Fixed phone</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>What&apos;s your operation when the program crash?</source>
        <translation>What's your operation when the program crash?</translation>
    </message>
    <message>
        <source>Restart OXU</source>
        <translation>Restart OXU</translation>
    </message>
    <message>
        <source>Send Report(&amp;S)</source>
        <translation>Send Report(&amp;S)</translation>
    </message>
    <message>
        <source>View Detail(&amp;D)</source>
        <translation>View Detail(&amp;D)</translation>
    </message>
    <message>
        <source>OK(&amp;O)</source>
        <translation>OK(&amp;O)</translation>
    </message>
    <message>
        <source>The crash report in %1 could not be opened.</source>
        <translation>The crash report in %1 could not be opened.</translation>
    </message>
    <message>
        <source>Your details could not be added to the crash report %1.</source>
        <translation>Your details could not be added to the crash report %1.</translation>
    </message>
    <message>
        <source>No report server is set up (there is no settings.ini).</source>
        <translation>No report server is set up (there is no settings.ini).</translation>
    </message>
    <message>
        <source>No report server is set up (settings.ini names no server address).</source>
        <translation>No report server is set up (settings.ini names no server address).</translation>
    </message>
    <message>
        <source>The report server could not be reached (%1).</source>
        <translation>The report server could not be reached (%1).</translation>
    </message>
    <message>
        <source>The report server refused the log-in (%1).</source>
        <translation>The report server refused the log-in (%1).</translation>
    </message>
    <message>
        <source>The report server did not accept %1 (%2).</source>
        <translation>The report server did not accept %1 (%2).</translation>
    </message>
    <message>
        <source>The crash file %1 could not be read.</source>
        <translation>The crash file %1 could not be read.</translation>
    </message>
    <message>
        <source>The crash report was not sent. It is kept in %1.</source>
        <translation>The crash report was not sent. It is kept in %1.</translation>
    </message>
</context>
</TS>
