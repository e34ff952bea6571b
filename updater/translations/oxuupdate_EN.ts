<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainFrame</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Start downloading update packages, click to view download progress.</source>
        <translation>Start downloading update packages, click to view download progress.</translation>
    </message>
    <message>
        <source>All update packages have downloaded OK.</source>
        <translation>All update packages have downloaded OK.</translation>
    </message>
    <message>
        <source>Click OK to update now, OXU will start automatically after update.</source>
        <translation>Click OK to update now, OXU will start automatically after update.</translation>
    </message>
    <message>
        <source>Run in background</source>
        <translation>Run in background</translation>
    </message>
    <message>
        <source>Oxu Update Manager</source>
        <translation>Oxu Update Manager</translation>
    </message>
</context>
<context>
    <name>UpdateTreeWidget</name>
    <message>
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progress</translation>
    </message>
</context>
</TS>
