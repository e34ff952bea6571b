<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainFrame</name>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Start downloading update packages, click to view download progress.</source>
        <translation>开始下载更新包，点击查看下载进度。</translation>
    </message>
    <message>
        <source>All update packages have downloaded OK.</source>
        <translation>所有更新包已下载完成。</translation>
    </message>
    <message>
        <source>Click OK to update now, OXU will start automatically after update.</source>
        <translation>点击确定立即更新，更新完成后 OXU 将自动启动。</translation>
    </message>
    <message>
        <source>Run in background</source>
        <translation>后台运行</translation>
    </message>
    <message>
        <source>Oxu Update Manager</source>
        <translation>Oxu 更新管理器</translation>
    </message>
</context>
<context>
    <name>UpdateTreeWidget</name>
    <message>
        <source>Waiting</source>
        <translation>等待中</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
</context>
</TS>
