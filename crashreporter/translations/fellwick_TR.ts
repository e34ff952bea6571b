<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>DetailView</name>
    <message>
        <source>Crash Report</source>
        <translation>崩潰報告</translation>
    </message>
    <message>
        <source>Print(&amp;P)...</source>
        <translation>列印(&amp;P)...</translation>
    </message>
    <message>
        <source>Close(&amp;C)</source>
        <translation>關閉(&amp;C)</translation>
    </message>
    <message>
        <source>(The report is longer; the rest is not shown here but will be sent.)</source>
        <translation>（報告較長，其餘部分未在此顯示，但會一併發送。）</translation>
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
        <translation>非常抱歉，%1 發生了崩潰，程式將自動結束。給您帶來的不便，我們深表歉意。</translation>
    </message>
    <message>
        <source>Maybe the crash will result in the incomplete task, we are very sorry for that.</source>
        <translation>這次崩潰可能使您的工作未能完成，我們對此非常抱歉。</translation>
    </message>
    <message>
        <source>We appreciate that you send the crash report to us (Marlowen Co., LTD.). It will help us to improve the quality of the software. We recommend that you provide your information to us, for the further contact.</source>
        <translation>感謝您將崩潰報告發送給我們（Marlowen Co., LTD.），這將幫助我們提高軟體的品質。建議您留下您的聯絡資訊，以便我們進一步聯絡您。</translation>
    </message>
    <message>
        <source>This report will be totally used as a technical data and be kept in secret. It will not in commercial use.</source>
        <translation>此報告僅作為技術資料使用，並將嚴格保密，不會用於任何商業用途。</translation>
    </message>
    <message>
        <source>OXU Card</source>
        <translation>OXU 號碼</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Cellphone</source>
        <translation>手機</translation>
    </message>
    <message>
        <source>Fixed phone</source>
        <translation>固定電話</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>電子郵件</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>What&apos;s your operation when the program crash?</source>
        <translation>程式崩潰時您正在進行什麼操作？</translation>
    </message>
    <message>
        <source>Restart OXU</source>
        <translation>重新啟動 OXU</translation>
    </message>
    <message>
        <source>Send Report(&amp;S)</source>
        <translation>發送報告(&amp;S)</translation>
    </message>
    <message>
        <source>View Detail(&amp;D)</source>
        <translation>檢視詳情(&amp;D)</translation>
    </message>
    <message>
        <source>OK(&amp;O)</source>
        <translation>確定(&amp;O)</translation>
    </message>
    <message>
        <source>The crash report in %1 could not be opened.</source>
        <translation>無法開啟 %1 中的崩潰報告。</translation>
    </message>
    <message>
        <source>Your details could not be added to the crash report %1.</source>
        <translation>無法將您的資訊寫入崩潰報告 %1。</translation>
    </message>
    <message>
        <source>No report server is set up (there is no settings.ini).</source>
        <translation>未設定報告伺服器（沒有 settings.ini）。</translation>
    </message>
    <message>
        <source>No report server is set up (settings.ini names no server address).</source>
        <translation>未設定報告伺服器（settings.ini 中沒有伺服器位址）。</translation>
    </message>
    <message>
        <source>The report server could not be reached (%1).</source>
        <translation>無法連線報告伺服器（%1）。</translation>
    </message>
    <message>
        <source>The report server refused the log-in (%1).</source>
        <translation>報告伺服器拒絕登入（%1）。</translation>
    </message>
    <message>
        <source>The report server did not accept %1 (%2).</source>
        <translation>報告伺服器未接收 %1（%2）。</translation>
    </message>
    <message>
        <source>The crash file %1 could not be read.</source>
        <translation>無法讀取崩潰檔案 %1。</translation>
    </message>
    <message>
        <source>The crash report was not sent. It is kept in %1.</source>
        <translation>崩潰報告未發送，已保留在 %1 中。</translation>
    </message>
</context>
</TS>
