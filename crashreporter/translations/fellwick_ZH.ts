<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DetailView</name>
    <message>
        <source>Crash Report</source>
        <translation>崩溃报告</translation>
    </message>
    <message>
        <source>Print(&amp;P)...</source>
        <translation>打印(&amp;P)...</translation>
    </message>
    <message>
        <source>Close(&amp;C)</source>
        <translation>关闭(&amp;C)</translation>
    </message>
    <message>
        <source>(The report is longer; the rest is not shown here but will be sent.)</source>
        <translation>（报告较长，其余部分未在此显示，但会一并发送。）</translation>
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
        <translation>非常抱歉，%1 发生了崩溃，程序将自动退出。给您带来的不便，我们深表歉意。</translation>
    </message>
    <message>
        <source>Maybe the crash will result in the incomplete task, we are very sorry for that.</source>
        <translation>这次崩溃可能使您的工作未能完成，我们对此非常抱歉。</translation>
    </message>
    <message>
        <source>We appreciate that you send the crash report to us (Marlowen Co., LTD.). It will help us to improve the quality of the software. We recommend that you provide your information to us, for the further contact.</source>
        <translation>感谢您将崩溃报告发送给我们（Marlowen Co., LTD.），这将帮助我们提高软件的质量。建议您留下您的联系信息，以便我们进一步联系您。</translation>
    </message>
    <message>
        <source>This report will be totally used as a technical data and be kept in secret. It will not in commercial use.</source>
        <translation>此报告仅作为技术资料使用，并将严格保密，不会用于任何商业用途。</translation>
    </message>
    <message>
        <source>OXU Card</source>
        <translation>OXU 号码</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Cellphone</source>
        <translation>手机</translation>
    </message>
    <message>
        <source>Fixed phone</source>
        <translation>固定电话</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>电子邮件</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>What&apos;s your operation when the program crash?</source>
        <translation>程序崩溃时您正在进行什么操作？</translation>
    </message>
    <message>
        <source>Restart OXU</source>
        <translation>重新启动 OXU</translation>
    </message>
    <message>
        <source>Send Report(&amp;S)</source>
        <translation>发送报告(&amp;S)</translation>
    </message>
    <message>
        <source>View Detail(&amp;D)</source>
        <translation>查看详情(&amp;D)</translation>
    </message>
    <message>
        <source>OK(&amp;O)</source>
        <translation>确定(&amp;O)</translation>
    </message>
    <message>
        <source>The crash report in %1 could not be opened.</source>
        <translation>无法打开 %1 中的崩溃报告。</translation>
    </message>
    <message>
        <source>Your details could not be added to the crash report %1.</source>
        <translation>无法将您的信息写入崩溃报告 %1。</translation>
    </message>
    <message>
        <source>No report server is set up (there is no settings.ini).</source>
        <translation>未设置报告服务器（没有 settings.ini）。</translation>
    </message>
    <message>
        <source>No report server is set up (settings.ini names no server address).</source>
        <translation>未设置报告服务器（settings.ini 中没有服务器地址）。</translation>
    </message>
    <message>
        <source>The report server could not be reached (%1).</source>
        <translation>无法连接报告服务器（%1）。</translation>
    </message>
    <message>
        <source>The report server refused the log-in (%1).</source>
        <translation>报告服务器拒绝登录（%1）。</translation>
    </message>
    <message>
        <source>The report server did not accept %1 (%2).</source>
        <translation>报告服务器未接收 %1（%2）。</translation>
    </message>
    <message>
        <source>The crash file %1 could not be read.</source>
        <translation>无法读取崩溃文件 %1。</translation>
    </message>
    <message>
        <source>The crash report was not sent. It is kept in %1.</source>
        <translation>崩溃报告未发送，已保留在 %1 中。</translation>
    </message>
</context>
</TS>
