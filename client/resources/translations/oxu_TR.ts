<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>AboutWindow</name>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>AboutWindowClass</name>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>OXU</source>
        <translation>OXU</translation>
    </message>
    <message>
        <source>Made by the Oxu team</source>
        <translation>Oxu 團隊出品</translation>
    </message>
    <message>
        <source>1.12.0.2</source>
        <translation>1.12.0.2</translation>
    </message>
</context>
<context>
    <name>AddFriendWindow</name>
    <message>
        <source>Want to make friends with you</source>
        <translation>想和您成為好友</translation>
    </message>
    <message>
        <source>Add you as friend</source>
        <translation>已將您加為好友</translation>
    </message>
    <message>
        <source>Reject your request</source>
        <translation>拒絕了您的請求</translation>
    </message>
    <message>
        <source>Agree your request</source>
        <translation>同意了您的請求</translation>
    </message>
    <message>
        <source>Agree and add you as a friend</source>
        <translation>同意並將您加為好友</translation>
    </message>
    <message>
        <source>Reject Information</source>
        <translation>拒絕理由</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>附加資訊</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Who you will add</source>
        <translation>您要新增的好友</translation>
    </message>
    <message>
        <source>Who reject everyone</source>
        <translation>該使用者拒絕任何人將其加為好友</translation>
    </message>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>Add Friend</source>
        <translation>新增好友</translation>
    </message>
    <message>
        <source>Please input the verify info.</source>
        <translation>請輸入驗證資訊。</translation>
    </message>
    <message>
        <source>Agree and add</source>
        <translation>同意並新增</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>同意</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>拒絕</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>理由</translation>
    </message>
    <message>
        <source>Select Group</source>
        <translation>選擇群組</translation>
    </message>
    <message>
        <source>Add New Group</source>
        <translation>新增群組</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>AddNewGroupWidget</name>
    <message>
        <source>Add New Group</source>
        <translation>新增群組</translation>
    </message>
    <message>
        <source>Please input the name of the new group.</source>
        <translation>請輸入新群組的名稱。</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Input the name of the new group in the edit and click OK button.</source>
        <translation>在編輯框中輸入新群組的名稱，然後按一下「確定」按鈕。</translation>
    </message>
</context>
<context>
    <name>AdvancedSearchWidget</name>
    <message>
        <source>All countries/states</source>
        <translation>所有國家/地區</translation>
    </message>
    <message>
        <source>Advanced Search</source>
        <translation>進階搜尋</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>共找到</translation>
    </message>
    <message>
        <source>result.</source>
        <translation>個結果。</translation>
    </message>
    <message>
        <source>results.</source>
        <translation>個結果。</translation>
    </message>
    <message>
        <source>Please select the user you are looking for and click Add button.</source>
        <translation>請選擇您要找的使用者，然後按一下「新增」按鈕。</translation>
    </message>
    <message>
        <source>Please choose a user from the result list.</source>
        <translation>請從結果清單中選擇一位使用者。</translation>
    </message>
    <message>
        <source>Enter OXU username, nickname or E-Mail address in this edit or leave it blank, and combine the following conditions, find more friends.</source>
        <translation>在此輸入 OXU 使用者名稱、暱稱或電子郵件地址（也可以留空），再搭配以下條件，搜尋更多好友。</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>國家/地區</translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation>省/州</translation>
    </message>
    <message>
        <source>City</source>
        <translation>城市</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性別</translation>
    </message>
    <message>
        <source>Age Range</source>
        <translation>年齡範圍</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>暱稱</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>進階</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>View Profile</source>
        <translation>檢視資料</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>Do not specify</source>
        <translation>不限</translation>
    </message>
    <message>
        <source>All Ages</source>
        <translation>所有年齡</translation>
    </message>
    <message>
        <source>Select Group</source>
        <translation>選擇群組</translation>
    </message>
</context>
<context>
    <name>CModifyCellPhone</name>
    <message>
        <source>Modify cellphone number</source>
        <translation>修改手機號碼</translation>
    </message>
    <message>
        <source>Input cellphone number of this contact. The maximum length is 18 numbers.</source>
        <translation>輸入該聯絡人的手機號碼，最多 18 位數字。</translation>
    </message>
</context>
<context>
    <name>CModifyFixedphone</name>
    <message>
        <source>Modify fixed phone number</source>
        <translation>修改固定電話號碼</translation>
    </message>
    <message>
        <source>Input fixed phone number of this contact. The maximum length is 18 numbers.</source>
        <translation>輸入該聯絡人的固定電話號碼，最多 18 位數字。</translation>
    </message>
</context>
<context>
    <name>CallRecordMenu</name>
    <message>
        <source>View History</source>
        <translation>查看通話記錄</translation>
    </message>
    <message>
        <source>Clear Recent Calls</source>
        <translation>清除最近通話</translation>
    </message>
</context>
<context>
    <name>CallRuleText</name>
    <message>
        <source>Domestic fixed-line telephone/cellphone</source>
        <translation>國內固定電話/手機</translation>
    </message>
    <message>
        <source>Area code</source>
        <translation>區號</translation>
    </message>
    <message>
        <source>fixed-line telephone number (or little smart number)</source>
        <translation>固定電話號碼（或小靈通號碼）</translation>
    </message>
    <message>
        <source>Input number directly, without zero</source>
        <translation>直接輸入號碼，不加零</translation>
    </message>
    <message>
        <source>Foreign fixed-line telephone/cellphone</source>
        <translation>國外固定電話/手機</translation>
    </message>
    <message>
        <source>International code</source>
        <translation>國際區號</translation>
    </message>
    <message>
        <source>Fixed-line telephone number</source>
        <translation>固定電話號碼</translation>
    </message>
    <message>
        <source>Cellphone number </source>
        <translation>手機號碼 </translation>
    </message>
</context>
<context>
    <name>ChatContactTreeWidget</name>
    <message>
        <source>Service Center</source>
        <translation>服務中心</translation>
    </message>
    <message>
        <source>My Friends</source>
        <translation>我的好友</translation>
    </message>
    <message>
        <source>Strangers</source>
        <translation>陌生人</translation>
    </message>
    <message>
        <source>All Groups</source>
        <translation>所有群組</translation>
    </message>
    <message>
        <source>Do you really want to delete chat history with</source>
        <translation>確定要刪除與以下聯絡人的聊天記錄嗎：</translation>
    </message>
</context>
<context>
    <name>ChatContentEdit</name>
    <message>
        <source>Face</source>
        <translation>表情</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字型</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>顏色</translation>
    </message>
    <message>
        <source>Send a flash window</source>
        <translation>傳送閃屏振動</translation>
    </message>
    <message>
        <source>Input your message here</source>
        <translation>在此輸入訊息</translation>
    </message>
</context>
<context>
    <name>ChatHistoryCarrierTitle</name>
    <message>
        <source>The chat history with </source>
        <translation>聊天記錄：</translation>
    </message>
    <message>
        <source>Search Result</source>
        <translation>搜尋結果</translation>
    </message>
</context>
<context>
    <name>ChatHistoryHealth</name>
    <message>
        <source>the disk that holds it is full</source>
        <translation>保存它的磁碟已滿</translation>
    </message>
    <message>
        <source>the disk that holds it can only be read</source>
        <translation>保存它的磁碟只能讀取</translation>
    </message>
    <message>
        <source>its file can only be read, not written</source>
        <translation>它的檔案只能讀取，不能寫入</translation>
    </message>
    <message>
        <source>its file cannot be opened for writing</source>
        <translation>無法開啟它的檔案進行寫入</translation>
    </message>
    <message>
        <source>another program keeps its file locked</source>
        <translation>另一個程式鎖定了它的檔案</translation>
    </message>
    <message>
        <source>its file is damaged</source>
        <translation>它的檔案已損壞</translation>
    </message>
    <message>
        <source>the disk reported an error (%1)</source>
        <translation>磁碟回報了錯誤（%1）</translation>
    </message>
    <message>
        <source>the database refused it</source>
        <translation>資料庫拒絕了寫入</translation>
    </message>
    <message>
        <source>the database refused it (%1)</source>
        <translation>資料庫拒絕了寫入（%1）</translation>
    </message>
    <message>
        <source>The chat history cannot be saved: %1. Messages still arrive and are shown, but those shown until this is put right are not kept in the chat records.</source>
        <translation>無法儲存聊天記錄：%1。訊息仍會送達並顯示，但在問題解決之前顯示的訊息不會儲存到聊天記錄中。</translation>
    </message>
</context>
<context>
    <name>ChatHistoryItem</name>
    <message>
        <source>Replay</source>
        <translation>回覆</translation>
    </message>
</context>
<context>
    <name>ChatHistoryManager</name>
    <message>
        <source>Chat Records</source>
        <translation>聊天記錄</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>範圍</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Selected Friend</source>
        <translation>選取的好友</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Enter keyword here</source>
        <translation>在此輸入關鍵字</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Please input keyword to search!</source>
        <translation>請輸入要搜尋的關鍵字！</translation>
    </message>
</context>
<context>
    <name>ChatHistoryView</name>
    <message>
        <source>Nickname</source>
        <translation>暱稱</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>訊息</translation>
    </message>
</context>
<context>
    <name>ChatMgr</name>
    <message>
        <source>The messages not delivered yet are saved on this computer again.</source>
        <translation>尚未送達的訊息已重新儲存在這台電腦上。</translation>
    </message>
    <message>
        <source>the disk that holds them is full</source>
        <translation>儲存它們的磁碟已滿</translation>
    </message>
    <message>
        <source>the disk that holds them can only be read</source>
        <translation>儲存它們的磁碟只能讀取</translation>
    </message>
    <message>
        <source>their file cannot be written</source>
        <translation>無法寫入它們的檔案</translation>
    </message>
    <message>
        <source>the disk reported an error (%1)</source>
        <translation>磁碟回報了錯誤（%1）</translation>
    </message>
    <message>
        <source>The messages not delivered yet cannot be saved on this computer: %1. They are still being sent, but would be lost if the program stopped now. They are saved as soon as this is put right.</source>
        <translation>尚未送達的訊息無法儲存在這台電腦上：%1。它們仍在傳送，但如果程式現在停止，它們將會遺失。問題解決後會立即儲存。</translation>
    </message>
</context>
<context>
    <name>ChatNodeTreeView</name>
    <message>
        <source>OXU Card</source>
        <translation>OXU 帳號</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>暱稱</translation>
    </message>
</context>
<context>
    <name>ChatRecordsEdit</name>
    <message>
        <source>Bold</source>
        <translation>粗體</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>斜體</translation>
    </message>
    <message>
        <source>Recent Chat Records</source>
        <translation>最近聊天記錄</translation>
    </message>
    <message>
        <source>is inputing</source>
        <translation>正在輸入</translation>
    </message>
    <message>
        <source>Possibly due to the network issues, the following message has been sent failed.</source>
        <translation>可能由於網路原因，以下訊息傳送失敗。</translation>
    </message>
    <message>
        <source>Just send a flash to you.</source>
        <translation>剛剛向您傳送了一個閃屏振動。</translation>
    </message>
    <message>
        <source>Send a flash to</source>
        <translation>傳送閃屏振動給</translation>
    </message>
    <message>
        <source>Sorry, you send message too fast, please slow down and take a rest.</source>
        <translation>抱歉，您傳送訊息過快，請稍後再發。</translation>
    </message>
    <message>
        <source>Sorry, you can not send flash screen too fast.</source>
        <translation>抱歉，您傳送閃屏振動過於頻繁。</translation>
    </message>
</context>
<context>
    <name>ChatWindow</name>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>邀請</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>電話</translation>
    </message>
    <message>
        <source>Cellphone</source>
        <translation>手機</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音訊</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>視訊</translation>
    </message>
    <message>
        <source>File</source>
        <translation>檔案</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>記錄</translation>
    </message>
    <message>
        <source>Enter your communication house now!</source>
        <translation>立即進入您的通訊空間！</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>離開</translation>
    </message>
    <message>
        <source>Exit the chat window</source>
        <translation>離開聊天視窗</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>傳送</translation>
    </message>
    <message>
        <source>Send the message</source>
        <translation>傳送訊息</translation>
    </message>
    <message>
        <source>Oh</source>
        <translation>喔</translation>
    </message>
    <message>
        <source>Ok,Ok,I see!</source>
        <translation>好的，好的，我知道了！</translation>
    </message>
    <message>
        <source>Enter to Send</source>
        <translation>按 Enter 傳送</translation>
    </message>
    <message>
        <source>Ctrl+Enter to Send</source>
        <translation>按 Ctrl+Enter 傳送</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>抱歉，由於對方的隱私設定，您無法透過此方式撥打給對方。</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>抱歉，該聯絡人沒有設定電話資訊，是否檢視電話簿？</translation>
    </message>
    <message>
        <source>The message cannot be empty,please input again.</source>
        <translation>訊息不能為空，請重新輸入。</translation>
    </message>
    <message>
        <source>Sorry, the message is too long to send. Please shorten it and send it again.</source>
        <translation>抱歉，訊息過長，無法傳送。請縮短後重新傳送。</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>圖片</translation>
    </message>
    <message>
        <source>A message holds at most %1 characters: the rest of what you typed or pasted was cut off.</source>
        <translation>一則訊息最多 %1 個字元：您輸入或貼上的其餘內容已被截去。</translation>
    </message>
</context>
<context>
    <name>CommMgr</name>
    <message>
        <source>Sorry, the program logout abnormally. Please check your network state and login again. If this happen again, please contact with your network administrator.</source>
        <translation>抱歉，程式異常登出。請檢查網路狀態後重新登入。如果再次出現此問題，請與網路管理員聯絡。</translation>
    </message>
    <message>
        <source>Sorry, you have joined the audio session failed. Maybe the session has been destroyed.</source>
        <translation>抱歉，加入語音會談失敗，該會談可能已被解散。</translation>
    </message>
    <message>
        <source>Sorry, the program logout abnormally. Maybe server has been reboot, please login again.</source>
        <translation>抱歉，程式異常登出，可能是伺服器已重新啟動，請重新登入。</translation>
    </message>
    <message>
        <source>System Broadcast</source>
        <translation>系統廣播</translation>
    </message>
</context>
<context>
    <name>ConfigMessageWindow</name>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Do not ask me again</source>
        <translation>不再詢問</translation>
    </message>
</context>
<context>
    <name>ContactInfo</name>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>暱稱</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>年齡</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性別</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>國家/地區</translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation>省/州</translation>
    </message>
    <message>
        <source>City</source>
        <translation>城市</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>電話</translation>
    </message>
    <message>
        <source>Cell Phone</source>
        <translation>手機</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>個人首頁</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>電子郵件</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>個人簡介</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>個人資料</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>&apos;s Profile</source>
        <translation>的個人資料</translation>
    </message>
    <message>
        <source>My Profile</source>
        <translation>我的個人資料</translation>
    </message>
</context>
<context>
    <name>ContactListItem</name>
    <message>
        <source>Start Chat</source>
        <translation>開始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>開始通話</translation>
    </message>
    <message>
        <source>Call Cellphone</source>
        <translation>撥打手機</translation>
    </message>
    <message>
        <source>Call Fixed phone</source>
        <translation>撥打市話</translation>
    </message>
    <message>
        <source>New message</source>
        <translation>新訊息</translation>
    </message>
</context>
<context>
    <name>ContactMgr</name>
    <message>
        <source>Input part of the nickname or username of the contact 
who you are interested. Support Pinyin.</source>
        <translation>輸入您要找的聯絡人的部分暱稱或使用者名稱，
支援拼音。</translation>
    </message>
    <message>
        <source>Enter keywords here</source>
        <translation>在此輸入關鍵字</translation>
    </message>
    <message>
        <source>Sorry, this user is already in your contact list!</source>
        <translation>抱歉，該使用者已在您的聯絡人清單中！</translation>
    </message>
    <message>
        <source>Sorry, you can not add yourself into contact list!</source>
        <translation>抱歉，您不能將自己新增到聯絡人清單！</translation>
    </message>
    <message>
        <source>Sorry, the number of your contacts is touch the maximum limitation</source>
        <translation>抱歉，您的聯絡人數量已達上限</translation>
    </message>
    <message>
        <source>Contact List</source>
        <translation>聯絡人清單</translation>
    </message>
    <message>
        <source>Recent Contact</source>
        <translation>最近聯絡人</translation>
    </message>
</context>
<context>
    <name>ContactTreeWidget</name>
    <message>
        <source>Delete contact done</source>
        <translation>聯絡人已刪除</translation>
    </message>
    <message>
        <source>Delete contact failed</source>
        <translation>刪除聯絡人失敗</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>確定從聯絡人清單中刪除</translation>
    </message>
    <message>
        <source>from contact list? (Unrecoverable)</source>
        <translation>嗎？（刪除後無法復原）</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>抱歉，由於對方的隱私設定，您無法透過此方式撥打給對方。</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>抱歉，該聯絡人沒有設定電話資訊，是否檢視電話簿？</translation>
    </message>
    <message>
        <source>Sorry, this group is not empty.</source>
        <translation>抱歉，該群組不是空的。</translation>
    </message>
    <message>
        <source>Sorry, the number of custom group is touch the maximum limitation</source>
        <translation>抱歉，自訂群組數量已達上限</translation>
    </message>
    <message>
        <source>Show All  Contacts</source>
        <translation>顯示全部聯絡人</translation>
    </message>
    <message>
        <source>Show Online Contacts</source>
        <translation>僅顯示線上聯絡人</translation>
    </message>
    <message>
        <source>Create New Group</source>
        <translation>建立群組</translation>
    </message>
    <message>
        <source>Add New Contact</source>
        <translation>新增聯絡人</translation>
    </message>
    <message>
        <source>Rename Group</source>
        <translation>重新命名群組</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>刪除群組</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>全部展開</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>全部摺疊</translation>
    </message>
    <message>
        <source>Sort By Nickname</source>
        <translation>依暱稱排序</translation>
    </message>
    <message>
        <source>Sort By Username</source>
        <translation>依使用者名稱排序</translation>
    </message>
    <message>
        <source>Call This Contact</source>
        <translation>撥打給此聯絡人</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Fixed Phone</source>
        <translation>撥打此聯絡人的市話</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Cellphone</source>
        <translation>撥打此聯絡人的手機</translation>
    </message>
    <message>
        <source>View This Contact&apos;s Profile</source>
        <translation>檢視此聯絡人的資料</translation>
    </message>
    <message>
        <source>Start Chat</source>
        <translation>開始聊天</translation>
    </message>
    <message>
        <source>View Chat Record</source>
        <translation>檢視聊天記錄</translation>
    </message>
    <message>
        <source>Delete This Contact</source>
        <translation>刪除此聯絡人</translation>
    </message>
    <message>
        <source>Open Phone book</source>
        <translation>開啟電話簿</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>排序</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>開始通話</translation>
    </message>
    <message>
        <source>Move to</source>
        <translation>移至</translation>
    </message>
    <message>
        <source>My Friends</source>
        <translation>我的好友</translation>
    </message>
    <message>
        <source>Service Center</source>
        <translation>服務中心</translation>
    </message>
    <message>
        <source>Welcome to use OXU</source>
        <translation>歡迎使用 OXU</translation>
    </message>
</context>
<context>
    <name>ControlBarWidget</name>
    <message>
        <source>Current Page</source>
        <translation>目前頁</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>第一頁</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>最後一頁</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>上一頁</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>下一頁</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>跳至</translation>
    </message>
</context>
<context>
    <name>CountryList</name>
    <message>
        <source>Afghanistan</source>
        <translation>阿富汗</translation>
    </message>
    <message>
        <source>Albania</source>
        <translation>阿爾巴尼亞</translation>
    </message>
    <message>
        <source>Algeria</source>
        <translation>阿爾及利亞</translation>
    </message>
    <message>
        <source>American Samoa</source>
        <translation>美屬薩摩亞</translation>
    </message>
    <message>
        <source>Andorra</source>
        <translation>安道爾</translation>
    </message>
    <message>
        <source>Angola</source>
        <translation>安哥拉</translation>
    </message>
    <message>
        <source>Anguilla</source>
        <translation>安圭拉</translation>
    </message>
    <message>
        <source>Antarctica</source>
        <translation>南極洲</translation>
    </message>
    <message>
        <source>Antigua and Barbuda</source>
        <translation>安地卡及巴布達</translation>
    </message>
    <message>
        <source>Argentina</source>
        <translation>阿根廷</translation>
    </message>
    <message>
        <source>Armenia</source>
        <translation>亞美尼亞</translation>
    </message>
    <message>
        <source>Aruba</source>
        <translation>阿魯巴</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>澳大利亞</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>奧地利</translation>
    </message>
    <message>
        <source>Azerbaijan</source>
        <translation>亞塞拜然</translation>
    </message>
    <message>
        <source>Bahamas, The</source>
        <translation>巴哈馬</translation>
    </message>
    <message>
        <source>Bahrain</source>
        <translation>巴林</translation>
    </message>
    <message>
        <source>Bangladesh</source>
        <translation>孟加拉國</translation>
    </message>
    <message>
        <source>Barbados</source>
        <translation>巴貝多</translation>
    </message>
    <message>
        <source>Belarus</source>
        <translation>白俄羅斯</translation>
    </message>
    <message>
        <source>Belgium</source>
        <translation>比利時</translation>
    </message>
    <message>
        <source>Belize</source>
        <translation>貝里斯</translation>
    </message>
    <message>
        <source>Benin</source>
        <translation>貝南</translation>
    </message>
    <message>
        <source>Bermuda</source>
        <translation>百慕大</translation>
    </message>
    <message>
        <source>Bhutan</source>
        <translation>不丹</translation>
    </message>
    <message>
        <source>Bolivia</source>
        <translation>玻利維亞</translation>
    </message>
    <message>
        <source>Bosnia and Herzegovina</source>
        <translation>波斯尼亞和黑塞哥維那</translation>
    </message>
    <message>
        <source>Bouvet Island</source>
        <translation>布韋島</translation>
    </message>
    <message>
        <source>Brazil</source>
        <translation>巴西</translation>
    </message>
    <message>
        <source>Brunei</source>
        <translation>汶萊</translation>
    </message>
    <message>
        <source>Bulgaria</source>
        <translation>保加利亞</translation>
    </message>
    <message>
        <source>Burkina Faso</source>
        <translation>布吉納法索</translation>
    </message>
    <message>
        <source>Burundi</source>
        <translation>蒲隆地</translation>
    </message>
    <message>
        <source>Cambodia</source>
        <translation>柬埔寨</translation>
    </message>
    <message>
        <source>Cameroon</source>
        <translation>喀麥隆</translation>
    </message>
    <message>
        <source>Canada</source>
        <translation>加拿大</translation>
    </message>
    <message>
        <source>Cape Verde</source>
        <translation>維德角</translation>
    </message>
    <message>
        <source>Cayman Islands</source>
        <translation>開曼群島</translation>
    </message>
    <message>
        <source>Central African Republic</source>
        <translation>中非共和國</translation>
    </message>
    <message>
        <source>Chad</source>
        <translation>查德</translation>
    </message>
    <message>
        <source>Chile</source>
        <translation>智利</translation>
    </message>
    <message>
        <source>China</source>
        <translation>中國</translation>
    </message>
    <message>
        <source>Colombia</source>
        <translation>哥倫比亞</translation>
    </message>
    <message>
        <source>Congo(Brazzaville)</source>
        <translation>剛果(布)</translation>
    </message>
    <message>
        <source>Congo(Kinshasa)</source>
        <translation>剛果(金)</translation>
    </message>
    <message>
        <source>Cook Islands</source>
        <translation>庫克群島</translation>
    </message>
    <message>
        <source>Costa Rica</source>
        <translation>哥斯大黎加</translation>
    </message>
    <message>
        <source>Cote D&apos;Ivoire</source>
        <translation>象牙海岸</translation>
    </message>
    <message>
        <source>Croatia</source>
        <translation>克羅埃西亞</translation>
    </message>
    <message>
        <source>Cuba</source>
        <translation>古巴</translation>
    </message>
    <message>
        <source>Cyprus</source>
        <translation>塞普勒斯</translation>
    </message>
    <message>
        <source>Czech Republic</source>
        <translation>捷克</translation>
    </message>
    <message>
        <source>Denmark</source>
        <translation>丹麥</translation>
    </message>
    <message>
        <source>Djibouti</source>
        <translation>吉布地</translation>
    </message>
    <message>
        <source>Dominica</source>
        <translation>多米尼克</translation>
    </message>
    <message>
        <source>Dominican Republic</source>
        <translation>多明尼加共和國</translation>
    </message>
    <message>
        <source>East Timor</source>
        <translation>東帝汶</translation>
    </message>
    <message>
        <source>Ecuador</source>
        <translation>厄瓜多</translation>
    </message>
    <message>
        <source>Egypt</source>
        <translation>埃及</translation>
    </message>
    <message>
        <source>El Salvador</source>
        <translation>薩爾瓦多</translation>
    </message>
    <message>
        <source>Equatorial Guinea</source>
        <translation>赤道幾內亞</translation>
    </message>
    <message>
        <source>Eritrea</source>
        <translation>厄利垂亞</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>愛沙尼亞</translation>
    </message>
    <message>
        <source>Ethiopia</source>
        <translation>衣索比亞</translation>
    </message>
    <message>
        <source>Falkland Islands(Malvinas)</source>
        <translation>福克蘭群島(馬爾維納斯)</translation>
    </message>
    <message>
        <source>Faroe Islands</source>
        <translation>法羅群島</translation>
    </message>
    <message>
        <source>Fiji</source>
        <translation>斐濟</translation>
    </message>
    <message>
        <source>Finland</source>
        <translation>芬蘭</translation>
    </message>
    <message>
        <source>France</source>
        <translation>法國</translation>
    </message>
    <message>
        <source>French Guiana</source>
        <translation>法屬蓋亞那</translation>
    </message>
    <message>
        <source>French Polynesia</source>
        <translation>法屬波利尼西亞</translation>
    </message>
    <message>
        <source>Gabon</source>
        <translation>加彭</translation>
    </message>
    <message>
        <source>Gambia, The</source>
        <translation>甘比亞</translation>
    </message>
    <message>
        <source>Georgia</source>
        <translation>喬治亞</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>德國</translation>
    </message>
    <message>
        <source>Ghana</source>
        <translation>迦納</translation>
    </message>
    <message>
        <source>Gibraltar</source>
        <translation>直布羅陀</translation>
    </message>
    <message>
        <source>Greece</source>
        <translation>希臘</translation>
    </message>
    <message>
        <source>Greenland</source>
        <translation>格陵蘭</translation>
    </message>
    <message>
        <source>Grenada</source>
        <translation>格瑞那達</translation>
    </message>
    <message>
        <source>Guadeloupe</source>
        <translation>瓜德羅普</translation>
    </message>
    <message>
        <source>Guam</source>
        <translation>關島</translation>
    </message>
    <message>
        <source>Guatemala</source>
        <translation>瓜地馬拉</translation>
    </message>
    <message>
        <source>Guinea</source>
        <translation>幾內亞</translation>
    </message>
    <message>
        <source>Guinea-Bissau</source>
        <translation>幾內亞比索</translation>
    </message>
    <message>
        <source>Guyana</source>
        <translation>蓋亞那</translation>
    </message>
    <message>
        <source>Haiti</source>
        <translation>海地</translation>
    </message>
    <message>
        <source>Heard Island and McDonald Islands</source>
        <translation>赫德島和麥克唐納群島</translation>
    </message>
    <message>
        <source>Honduras</source>
        <translation>宏都拉斯</translation>
    </message>
    <message>
        <source>Hong Kong</source>
        <translation>中國香港</translation>
    </message>
    <message>
        <source>Hungary</source>
        <translation>匈牙利</translation>
    </message>
    <message>
        <source>Iceland</source>
        <translation>冰島</translation>
    </message>
    <message>
        <source>India</source>
        <translation>印度</translation>
    </message>
    <message>
        <source>Indonesia</source>
        <translation>印度尼西亞</translation>
    </message>
    <message>
        <source>Iran</source>
        <translation>伊朗</translation>
    </message>
    <message>
        <source>Iraq</source>
        <translation>伊拉克</translation>
    </message>
    <message>
        <source>Ireland</source>
        <translation>愛爾蘭</translation>
    </message>
    <message>
        <source>Israel</source>
        <translation>以色列</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>義大利</translation>
    </message>
    <message>
        <source>Jamaica</source>
        <translation>牙買加</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
    <message>
        <source>Jordan</source>
        <translation>約旦</translation>
    </message>
    <message>
        <source>Kazakhstan</source>
        <translation>哈薩克</translation>
    </message>
    <message>
        <source>Kenya</source>
        <translation>肯亞</translation>
    </message>
    <message>
        <source>Kiribati</source>
        <translation>吉里巴斯</translation>
    </message>
    <message>
        <source>Korea, North</source>
        <translation>朝鮮</translation>
    </message>
    <message>
        <source>Korea, South</source>
        <translation>韓國</translation>
    </message>
    <message>
        <source>Kuwait</source>
        <translation>科威特</translation>
    </message>
    <message>
        <source>Kyrgyzstan</source>
        <translation>吉爾吉斯斯坦</translation>
    </message>
    <message>
        <source>Laos</source>
        <translation>寮國</translation>
    </message>
    <message>
        <source>Latvia</source>
        <translation>拉脫維亞</translation>
    </message>
    <message>
        <source>Lebanon</source>
        <translation>黎巴嫩</translation>
    </message>
    <message>
        <source>Lesotho</source>
        <translation>賴索托</translation>
    </message>
    <message>
        <source>Liberia</source>
        <translation>賴比瑞亞</translation>
    </message>
    <message>
        <source>Libya</source>
        <translation>利比亞</translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation>列支敦斯登</translation>
    </message>
    <message>
        <source>Lithuania</source>
        <translation>立陶宛</translation>
    </message>
    <message>
        <source>Luxembourg</source>
        <translation>盧森堡</translation>
    </message>
    <message>
        <source>Macao</source>
        <translation>中國澳門</translation>
    </message>
    <message>
        <source>Macedonia</source>
        <translation>馬其頓</translation>
    </message>
    <message>
        <source>Madagascar</source>
        <translation>馬達加斯加</translation>
    </message>
    <message>
        <source>Malawi</source>
        <translation>馬拉維</translation>
    </message>
    <message>
        <source>Malaysia</source>
        <translation>馬來西亞</translation>
    </message>
    <message>
        <source>Maldives</source>
        <translation>馬爾地夫</translation>
    </message>
    <message>
        <source>Mali</source>
        <translation>馬利</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>馬爾他</translation>
    </message>
    <message>
        <source>Marshall Islands</source>
        <translation>馬紹爾群島</translation>
    </message>
    <message>
        <source>Martinique</source>
        <translation>馬提尼克</translation>
    </message>
    <message>
        <source>Mauritania</source>
        <translation>茅利塔尼亞</translation>
    </message>
    <message>
        <source>Mauritius</source>
        <translation>模里西斯</translation>
    </message>
    <message>
        <source>Mayotte</source>
        <translation>馬約特</translation>
    </message>
    <message>
        <source>Mexico</source>
        <translation>墨西哥</translation>
    </message>
    <message>
        <source>Micronesia, Federated States Of</source>
        <translation>密克羅尼西亞聯邦</translation>
    </message>
    <message>
        <source>Moldova</source>
        <translation>摩爾多瓦</translation>
    </message>
    <message>
        <source>Monaco</source>
        <translation>摩納哥</translation>
    </message>
    <message>
        <source>Mongolia</source>
        <translation>蒙古</translation>
    </message>
    <message>
        <source>Montenegro</source>
        <translation>蒙特內哥羅</translation>
    </message>
    <message>
        <source>Montserrat</source>
        <translation>蒙特塞拉特</translation>
    </message>
    <message>
        <source>Morocco</source>
        <translation>摩洛哥</translation>
    </message>
    <message>
        <source>Mozambique</source>
        <translation>莫三比克</translation>
    </message>
    <message>
        <source>Myanmar</source>
        <translation>緬甸</translation>
    </message>
    <message>
        <source>Namibia</source>
        <translation>奈米比亞</translation>
    </message>
    <message>
        <source>Nauru</source>
        <translation>諾魯</translation>
    </message>
    <message>
        <source>Nepal</source>
        <translation>尼泊爾</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>荷蘭</translation>
    </message>
    <message>
        <source>Netherlands Antilles</source>
        <translation>荷屬安的列斯</translation>
    </message>
    <message>
        <source>New Caledonia</source>
        <translation>新喀里多尼亞</translation>
    </message>
    <message>
        <source>New Zealand</source>
        <translation>紐西蘭</translation>
    </message>
    <message>
        <source>Nicaragua</source>
        <translation>尼加拉瓜</translation>
    </message>
    <message>
        <source>Niger</source>
        <translation>尼日</translation>
    </message>
    <message>
        <source>Nigeria</source>
        <translation>奈及利亞</translation>
    </message>
    <message>
        <source>Niue</source>
        <translation>紐埃</translation>
    </message>
    <message>
        <source>Norfolk Island</source>
        <translation>諾福克島</translation>
    </message>
    <message>
        <source>Northern Mariana Islands</source>
        <translation>北馬里亞納群島</translation>
    </message>
    <message>
        <source>Norway</source>
        <translation>挪威</translation>
    </message>
    <message>
        <source>Oman</source>
        <translation>阿曼</translation>
    </message>
    <message>
        <source>Pakistan</source>
        <translation>巴基斯坦</translation>
    </message>
    <message>
        <source>Palau</source>
        <translation>帛琉</translation>
    </message>
    <message>
        <source>Palestine</source>
        <translation>巴勒斯坦</translation>
    </message>
    <message>
        <source>Panama</source>
        <translation>巴拿馬</translation>
    </message>
    <message>
        <source>Papua New Guinea</source>
        <translation>巴布亞紐幾內亞</translation>
    </message>
    <message>
        <source>Paraguay</source>
        <translation>巴拉圭</translation>
    </message>
    <message>
        <source>Peru</source>
        <translation>秘魯</translation>
    </message>
    <message>
        <source>Philippines</source>
        <translation>菲律賓</translation>
    </message>
    <message>
        <source>Poland</source>
        <translation>波蘭</translation>
    </message>
    <message>
        <source>Portugal</source>
        <translation>葡萄牙</translation>
    </message>
    <message>
        <source>Puerto Rico</source>
        <translation>波多黎各</translation>
    </message>
    <message>
        <source>Qatar</source>
        <translation>卡達</translation>
    </message>
    <message>
        <source>Reunion</source>
        <translation>留尼汪</translation>
    </message>
    <message>
        <source>Romania</source>
        <translation>羅馬尼亞</translation>
    </message>
    <message>
        <source>Russia</source>
        <translation>俄羅斯</translation>
    </message>
    <message>
        <source>Rwanda</source>
        <translation>盧安達</translation>
    </message>
    <message>
        <source>Saint Helena</source>
        <translation>聖赫勒拿</translation>
    </message>
    <message>
        <source>Saint Kitts and Nevis</source>
        <translation>聖克里斯多福及尼維斯</translation>
    </message>
    <message>
        <source>Saint Lucia</source>
        <translation>聖露西亞</translation>
    </message>
    <message>
        <source>Saint Pierre and Miquelon</source>
        <translation>聖皮埃爾和密克隆</translation>
    </message>
    <message>
        <source>Saint Vincent and the Grenadines</source>
        <translation>聖文森及格瑞那丁</translation>
    </message>
    <message>
        <source>Samoa</source>
        <translation>薩摩亞</translation>
    </message>
    <message>
        <source>San Marino</source>
        <translation>聖馬利諾</translation>
    </message>
    <message>
        <source>Sao Tomé and Príncipe</source>
        <translation>聖多美和普林西比</translation>
    </message>
    <message>
        <source>Saudi Arabia</source>
        <translation>沙烏地阿拉伯</translation>
    </message>
    <message>
        <source>Senegal</source>
        <translation>塞內加爾</translation>
    </message>
    <message>
        <source>Serbia</source>
        <translation>塞爾維亞</translation>
    </message>
    <message>
        <source>Seychelles</source>
        <translation>塞席爾</translation>
    </message>
    <message>
        <source>Sierra Leone</source>
        <translation>獅子山</translation>
    </message>
    <message>
        <source>Singapore</source>
        <translation>新加坡</translation>
    </message>
    <message>
        <source>Slovakia</source>
        <translation>斯洛伐克</translation>
    </message>
    <message>
        <source>Slovenia</source>
        <translation>斯洛維尼亞</translation>
    </message>
    <message>
        <source>Solomon Islands</source>
        <translation>索羅門群島</translation>
    </message>
    <message>
        <source>Somalia</source>
        <translation>索馬利亞</translation>
    </message>
    <message>
        <source>South Africa</source>
        <translation>南非</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>西班牙</translation>
    </message>
    <message>
        <source>Sri Lanka</source>
        <translation>斯里蘭卡</translation>
    </message>
    <message>
        <source>Sudan</source>
        <translation>蘇丹</translation>
    </message>
    <message>
        <source>Suriname</source>
        <translation>蘇利南</translation>
    </message>
    <message>
        <source>Svalbard</source>
        <translation>斯瓦爾巴</translation>
    </message>
    <message>
        <source>Swaziland</source>
        <translation>史瓦濟蘭</translation>
    </message>
    <message>
        <source>Sweden</source>
        <translation>瑞典</translation>
    </message>
    <message>
        <source>Switzerland</source>
        <translation>瑞士</translation>
    </message>
    <message>
        <source>Syria</source>
        <translation>敘利亞</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <translation>中國臺灣</translation>
    </message>
    <message>
        <source>Tajikistan</source>
        <translation>塔吉克</translation>
    </message>
    <message>
        <source>Tanzania</source>
        <translation>坦尚尼亞</translation>
    </message>
    <message>
        <source>Thailand</source>
        <translation>泰國</translation>
    </message>
    <message>
        <source>Togo</source>
        <translation>多哥</translation>
    </message>
    <message>
        <source>Tokelau</source>
        <translation>托克勞</translation>
    </message>
    <message>
        <source>Tonga</source>
        <translation>東加</translation>
    </message>
    <message>
        <source>Trinidad and Tobago</source>
        <translation>千里達及托巴哥</translation>
    </message>
    <message>
        <source>Tunisia</source>
        <translation>突尼西亞</translation>
    </message>
    <message>
        <source>Turkey</source>
        <translation>土耳其</translation>
    </message>
    <message>
        <source>Turkmenistan</source>
        <translation>土庫曼</translation>
    </message>
    <message>
        <source>Turks and Caicos Islands</source>
        <translation>特克斯和凱科斯群島</translation>
    </message>
    <message>
        <source>Tuvalu</source>
        <translation>吐瓦魯</translation>
    </message>
    <message>
        <source>Uganda</source>
        <translation>烏干達</translation>
    </message>
    <message>
        <source>Ukraine</source>
        <translation>烏克蘭</translation>
    </message>
    <message>
        <source>United Arab Emirates</source>
        <translation>阿拉伯聯合大公國</translation>
    </message>
    <message>
        <source>United Kingdom</source>
        <translation>英國</translation>
    </message>
    <message>
        <source>United States</source>
        <translation>美國</translation>
    </message>
    <message>
        <source>Uruguay</source>
        <translation>烏拉圭</translation>
    </message>
    <message>
        <source>Uzbekistan</source>
        <translation>烏茲別克</translation>
    </message>
    <message>
        <source>Vanuatu</source>
        <translation>萬那杜</translation>
    </message>
    <message>
        <source>Vatican City</source>
        <translation>梵蒂岡</translation>
    </message>
    <message>
        <source>Venezuela</source>
        <translation>委內瑞拉</translation>
    </message>
    <message>
        <source>Vietnam</source>
        <translation>越南</translation>
    </message>
    <message>
        <source>Virgin Islands, British</source>
        <translation>英屬維爾京群島</translation>
    </message>
    <message>
        <source>Virgin Islands, United States</source>
        <translation>美屬維爾京群島</translation>
    </message>
    <message>
        <source>Wallis and Futuna</source>
        <translation>瓦利斯和富圖納</translation>
    </message>
    <message>
        <source>Yemen</source>
        <translation>葉門</translation>
    </message>
    <message>
        <source>Zambia</source>
        <translation>尚比亞</translation>
    </message>
    <message>
        <source>Zimbabwe</source>
        <translation>辛巴威</translation>
    </message>
</context>
<context>
    <name>DialMgr</name>
    <message>
        <source>Step I : Select the country/region</source>
        <translation>第一步：選擇國家/地區</translation>
    </message>
    <message>
        <source>Step II : Enter the phone number</source>
        <translation>第二步：輸入電話號碼</translation>
    </message>
    <message>
        <source>For example:</source>
        <translation>例如：</translation>
    </message>
    <message>
        <source>Show/Hide call rule details</source>
        <translation>顯示/隱藏撥號規則</translation>
    </message>
    <message>
        <source>Enter the phone number in accordance with the sample</source>
        <translation>請按範例輸入電話號碼</translation>
    </message>
    <message>
        <source>Call this number</source>
        <translation>撥打此號碼</translation>
    </message>
    <message>
        <source>Open phone book</source>
        <translation>打開電話簿</translation>
    </message>
    <message>
        <source>View History</source>
        <translation>查看通話記錄</translation>
    </message>
    <message>
        <source>Phone number can not be empty, please check your input.</source>
        <translation>電話號碼不能為空，請檢查您的輸入。</translation>
    </message>
    <message>
        <source>The number you entered is too short. Please correct the number.</source>
        <translation>您輸入的號碼太短，請更正號碼。</translation>
    </message>
    <message>
        <source>The number you entered is invalid. Please correct the number and try again.</source>
        <translation>您輸入的號碼無效，請更正後重試。</translation>
    </message>
</context>
<context>
    <name>EditArea</name>
    <message>
        <source>Swap page format</source>
        <translation>切換頁面格式</translation>
    </message>
    <message>
        <source>Fit to Window</source>
        <translation>適合視窗</translation>
    </message>
    <message>
        <source>Zoom in CTRL++</source>
        <translation>放大 CTRL++</translation>
    </message>
    <message>
        <source>Zoom out CTRL+-</source>
        <translation>縮小 CTRL+-</translation>
    </message>
</context>
<context>
    <name>EmbedTipWidget</name>
    <message>
        <source>The contact is offline, your message will be saved as offline message.</source>
        <translation>對方不線上，您的訊息將作為離線訊息儲存。</translation>
    </message>
    <message>
        <source>The contact is busy now. Maybe he/she will not reply immediately.</source>
        <translation>對方正忙，可能無法立即回覆。</translation>
    </message>
    <message>
        <source>The contact is not beside the computer. Maybe he/she will not reply immediately.</source>
        <translation>對方不在電腦旁，可能無法立即回覆。</translation>
    </message>
</context>
<context>
    <name>FadeInWidget</name>
    <message>
        <source>  View  </source>
        <translation>  檢視  </translation>
    </message>
</context>
<context>
    <name>HeadPortrait</name>
    <message>
        <source>Select head portrait</source>
        <translation>選擇頭像</translation>
    </message>
    <message>
        <source>Choose your favorite portrait and click Save button</source>
        <translation>選擇您喜歡的頭像，然後按一下「儲存」按鈕</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>HistoryItemWidget</name>
    <message>
        <source>Duration</source>
        <translation>時長</translation>
    </message>
</context>
<context>
    <name>HistoryManager</name>
    <message>
        <source>Event History</source>
        <translation>事件記錄</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>暱稱</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>日期和時間</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>時長</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Enter keyword here</source>
        <translation>在此輸入關鍵字</translation>
    </message>
</context>
<context>
    <name>HistoryManagerTreeWidget</name>
    <message>
        <source>Start Chat</source>
        <translation>開始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>開始通話</translation>
    </message>
    <message>
        <source>Delete This Record</source>
        <translation>刪除此記錄</translation>
    </message>
    <message>
        <source>Clear All Records</source>
        <translation>清除所有記錄</translation>
    </message>
    <message>
        <source>Option...</source>
        <translation>選項...</translation>
    </message>
    <message>
        <source>View Profile</source>
        <translation>檢視資料</translation>
    </message>
    <message>
        <source>Do you want to clear all records? (Attention : Unrecoverable)</source>
        <translation>確定要清除所有記錄嗎？（注意：清除後無法復原）</translation>
    </message>
    <message>
        <source>Sorry, you can not chat with phone.</source>
        <translation>抱歉，無法與電話使用者聊天。</translation>
    </message>
    <message>
        <source>Sorry, you can not view profile of a phone user.</source>
        <translation>抱歉，無法檢視電話使用者的資料。</translation>
    </message>
</context>
<context>
    <name>HistoryMgr</name>
    <message>
        <source>No records yet</source>
        <translation>暫無記錄</translation>
    </message>
    <message>
        <source>Enter keywords here</source>
        <translation>在此輸入關鍵字</translation>
    </message>
    <message>
        <source>Enter keywords here to search record</source>
        <translation>在此輸入關鍵字搜尋記錄</translation>
    </message>
</context>
<context>
    <name>HistoryTreeWidget</name>
    <message>
        <source>Start Chat</source>
        <translation>開始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>開始通話</translation>
    </message>
    <message>
        <source>Delete This Record</source>
        <translation>刪除此記錄</translation>
    </message>
    <message>
        <source>Clear All Records</source>
        <translation>清除所有記錄</translation>
    </message>
    <message>
        <source>Option...</source>
        <translation>選項...</translation>
    </message>
    <message>
        <source>History Manager</source>
        <translation>歷史記錄管理員</translation>
    </message>
    <message>
        <source>Do you want to clear all records? (Attention : Unrecoverable)</source>
        <translation>確定要清除所有記錄嗎？（注意：清除後無法復原）</translation>
    </message>
    <message>
        <source>Sorry, you can not chat with phone.</source>
        <translation>抱歉，無法與電話使用者聊天。</translation>
    </message>
</context>
<context>
    <name>HotkeyLineEdit</name>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
</context>
<context>
    <name>InfoEditor</name>
    <message>
        <source>Add Phone Number</source>
        <translation>添加電話號碼</translation>
    </message>
    <message>
        <source>Add new phone into your phone book. Input the nickname and the number, and then click Add.</source>
        <translation>將新電話加入您的電話簿。請輸入暱稱和號碼，然後按一下「新增」按鈕。</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
</context>
<context>
    <name>InvitationWidget</name>
    <message>
        <source>Start a Conference Call</source>
        <translation>發起電話會議</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Prepare your conference participants list and click Start Button to start a conference call.</source>
        <translation>請準備好會議參與者名單，然後按一下「開始」按鈕發起電話會議。</translation>
    </message>
    <message>
        <source>Choose contacts</source>
        <translation>選擇聯絡人</translation>
    </message>
    <message>
        <source>Conference participants (max. 3)</source>
        <translation>會議參與者（最多 3 人）</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>LoginMgr</name>
    <message>
        <source>Account:</source>
        <translation type="vanished">帳號：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="vanished">密碼：</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation type="vanished">網路設定</translation>
    </message>
    <message>
        <source>Signing in...</source>
        <translation type="vanished">正在登入...</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>線上</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隱身</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>離開</translation>
    </message>
    <message>
        <source>New User</source>
        <translation>新使用者</translation>
    </message>
    <message>
        <source>Delete all my information from local config files?</source>
        <translation>確定要從本機設定檔中刪除我的全部資訊嗎？</translation>
    </message>
    <message>
        <source>Username is wrong, please check your input.</source>
        <translation>使用者名稱錯誤，請檢查您的輸入。</translation>
    </message>
    <message>
        <source>Password is wrong, please check your input.</source>
        <translation>密碼錯誤，請檢查您的輸入。</translation>
    </message>
    <message>
        <source>Unexpected error, please contact your network administrator.</source>
        <translation>發生未預期的錯誤，請與網路管理員聯絡。</translation>
    </message>
    <message>
        <source>Sorry, you have retried six times. Your account will be banned in ten minutes. We are very sorry for the inconvenience.</source>
        <translation>抱歉，您已重試六次，您的帳號將被禁止登入十分鐘。造成您的不便，我們深感抱歉。</translation>
    </message>
    <message>
        <source>Network connection has disconnected abnormally. Retry interval</source>
        <translation>網路連線異常中斷。重試間隔</translation>
    </message>
    <message>
        <source>second</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>OXU Card</source>
        <translation>OXU 帳號</translation>
    </message>
    <message>
        <source>Enter your username here</source>
        <translation>在此輸入您的使用者名稱</translation>
    </message>
    <message>
        <source>Register a new account</source>
        <translation>註冊新帳號</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>註冊</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Enter your password here</source>
        <translation>在此輸入您的密碼</translation>
    </message>
    <message>
        <source>Get forgotten password</source>
        <translation>找回密碼</translation>
    </message>
    <message>
        <source>Click to login now</source>
        <translation>按一下立即登入</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Cancel retry action</source>
        <translation>取消重試</translation>
    </message>
    <message>
        <source>Change login state</source>
        <translation>變更登入狀態</translation>
    </message>
    <message>
        <source>Remember my password</source>
        <translation>記住密碼</translation>
    </message>
    <message>
        <source>Auto Login</source>
        <translation>自動登入</translation>
    </message>
    <message>
        <source>Auto Login in next time</source>
        <translation>下次自動登入</translation>
    </message>
    <message>
        <source>Delete my information</source>
        <translation>刪除我的資訊</translation>
    </message>
    <message>
        <source>Delete my information from local config files</source>
        <translation>從本機設定檔中刪除我的資訊</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Click here to open Settings Dialog</source>
        <translation>按一下此處開啟設定對話方塊</translation>
    </message>
    <message>
        <source>Loading OXU</source>
        <translation>正在載入 OXU</translation>
    </message>
    <message>
        <source>State</source>
        <translation>狀態</translation>
    </message>
</context>
<context>
    <name>MainFrame</name>
    <message>
        <source>OXU - %1(%2)</source>
        <translation>OXU - %1(%2)</translation>
    </message>
    <message>
        <source>OXU (%1)</source>
        <translation>OXU (%1)</translation>
    </message>
    <message>
        <source>OXU %1(%2)</source>
        <translation>OXU %1(%2)</translation>
    </message>
    <message>
        <source>OXU</source>
        <translation>OXU</translation>
    </message>
    <message>
        <source>OXU, Offline</source>
        <translation>OXU，離線</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>  No balance info  </source>
        <translation>  暫無餘額資訊  </translation>
    </message>
    <message>
        <source>Balance : </source>
        <translation>餘額：</translation>
    </message>
    <message>
        <source>Would you like to quit OXU?</source>
        <translation>確定要退出 OXU 嗎？</translation>
    </message>
    <message>
        <source>Sorry, your account balance is not enough.</source>
        <translation>抱歉，您的帳戶餘額不足。</translation>
    </message>
    <message>
        <source>Sorry, there is no balance info of your account.</source>
        <translation>抱歉，暫無您帳戶的餘額資訊。</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OXU is still running, you can get the exit option by right click the system icon,click message to stop showing this tip next time.</source>
        <translation>OXU 仍在執行，右鍵按一下系統匣圖示可找到結束選項；按一下此訊息，下次不再顯示此提示。</translation>
    </message>
    <message>
        <source>Online</source>
        <translation type="vanished">線上</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="vanished">隱身</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation type="vanished">忙碌</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation type="vanished">離開</translation>
    </message>
    <message>
        <source>Check update failed, the current version of your OXU may be outdated.</source>
        <translation>檢查更新失敗，您目前的 OXU 版本可能已過時。</translation>
    </message>
    <message>
        <source>Change Status</source>
        <translation type="vanished">更改狀態</translation>
    </message>
    <message>
        <source>Modify profile</source>
        <translation>修改個人資料</translation>
    </message>
    <message>
        <source>Click here to view details</source>
        <translation>按一下此處檢視詳情</translation>
    </message>
    <message>
        <source>Switch to Contact List Page</source>
        <translation>切換到聯絡人頁面</translation>
    </message>
    <message>
        <source>Switch to Dial Panel Page</source>
        <translation>切換到撥號頁面</translation>
    </message>
    <message>
        <source>Switch to History Page</source>
        <translation>切換到歷史記錄頁面</translation>
    </message>
    <message>
        <source>Switch to Personal Control Panel</source>
        <translation>切換到個人控制台</translation>
    </message>
    <message>
        <source>Switch to Calling Page</source>
        <translation>切換到通話頁面</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>選單</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="vanished">檔案(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation type="vanished">工具(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="vanished">說明(&amp;H)</translation>
    </message>
    <message>
        <source>Modify Profile...</source>
        <translation type="vanished">修改個人資料...</translation>
    </message>
    <message>
        <source>Modify Password...</source>
        <translation type="vanished">修改密碼...</translation>
    </message>
    <message>
        <source>Chinese Simplified</source>
        <translation type="vanished">簡體中文</translation>
    </message>
    <message>
        <source>Chinese Traditional</source>
        <translation type="vanished">繁體中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation type="vanished">English</translation>
    </message>
    <message>
        <source>Change Language</source>
        <translation type="vanished">切換語言</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation type="vanished">選項...</translation>
    </message>
    <message>
        <source>About OXU</source>
        <translation type="vanished">關於 OXU</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation type="vanished">檢查更新</translation>
    </message>
    <message>
        <source>&amp;Show OXU</source>
        <translation type="vanished">顯示 OXU(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Logout</source>
        <translation type="vanished">登出(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="vanished">結束(&amp;Q)</translation>
    </message>
    <message>
        <source>Network Settings...</source>
        <translation type="vanished">網路設定...</translation>
    </message>
    <message>
        <source>Attention : There are some critical update packages on the download progress, OXU will exit and the update program will start OXU after updating done.</source>
        <translation>注意：有重要的更新套件正在下載，OXU 將結束，更新程式會在更新完成後重新啟動 OXU。</translation>
    </message>
    <message>
        <source>You OXU is the latest version.</source>
        <translation>您的 OXU 已是最新版本。</translation>
    </message>
</context>
<context>
    <name>MainFrameMenus</name>
    <message>
        <source>Change Status</source>
        <translation>更改狀態</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>線上</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隱身</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>離開</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>檔案(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>工具(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>說明(&amp;H)</translation>
    </message>
    <message>
        <source>Modify Profile...</source>
        <translation>修改個人資料...</translation>
    </message>
    <message>
        <source>Modify Password...</source>
        <translation>修改密碼...</translation>
    </message>
    <message>
        <source>Chinese Simplified</source>
        <translation>簡體中文</translation>
    </message>
    <message>
        <source>Chinese Traditional</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Change Language</source>
        <translation>切換語言</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>選項...</translation>
    </message>
    <message>
        <source>About OXU</source>
        <translation>關於 OXU</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation>檢查更新</translation>
    </message>
    <message>
        <source>&amp;Show OXU</source>
        <translation>顯示 OXU(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Logout</source>
        <translation>登出(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>結束(&amp;Q)</translation>
    </message>
    <message>
        <source>Network Settings...</source>
        <translation>網路設定...</translation>
    </message>
</context>
<context>
    <name>MessageWindow</name>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>MiniDialPanel</name>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Please choose forward type (1-Auto, 2-Manual).</source>
        <translation>請選擇轉接方式（1-自動，2-手動）。</translation>
    </message>
    <message>
        <source>Please input forward password.</source>
        <translation>請輸入轉接密碼。</translation>
    </message>
    <message>
        <source>Please input phone number you want to call.</source>
        <translation>請輸入您要撥打的電話號碼。</translation>
    </message>
</context>
<context>
    <name>ModifyGroupWidget</name>
    <message>
        <source>Rename Group</source>
        <translation>重新命名群組</translation>
    </message>
    <message>
        <source>Please input the new name of the group.</source>
        <translation>請輸入群組的新名稱。</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Input the new name of the group in the edit and click Modify button.</source>
        <translation>在編輯框中輸入群組的新名稱，然後按一下「修改」按鈕。</translation>
    </message>
</context>
<context>
    <name>ModifyPhoneDialog</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Show/Hide call rule details</source>
        <translation>顯示/隱藏撥號規則</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>國家/地區</translation>
    </message>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>The number can not be empty. Please correct your input and try again.</source>
        <translation>號碼不能為空，請更正您的輸入後重試。</translation>
    </message>
    <message>
        <source>The number is invalid. Please correct your input and try again.</source>
        <translation>號碼無效，請更正您的輸入後重試。</translation>
    </message>
</context>
<context>
    <name>ModifyPhoneEdit</name>
    <message>
        <source>Modify Phone Number</source>
        <translation>修改電話號碼</translation>
    </message>
    <message>
        <source>Modify the information of the contact in your phone book.</source>
        <translation>修改電話簿中聯絡人的資訊。</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
</context>
<context>
    <name>PageAudio</name>
    <message>
        <source>Microphone</source>
        <translation>麥克風</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>揚聲器</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
</context>
<context>
    <name>PageEBox</name>
    <message>
        <source>E-Box In Settings(PSTN-PC-PC)</source>
        <translation>E-Box 呼入設定(PSTN-PC-PC)</translation>
    </message>
    <message>
        <source>E-Box Out Settings(PC-PC-PSTN)</source>
        <translation>E-Box 呼出設定(PC-PC-PSTN)</translation>
    </message>
    <message>
        <source>Auto pick up calls</source>
        <translation>自動接聽來電</translation>
    </message>
    <message>
        <source>Need password</source>
        <translation>需要密碼</translation>
    </message>
    <message>
        <source>Allow auto forward</source>
        <translation>允許自動轉接</translation>
    </message>
    <message>
        <source>Allow manual forward</source>
        <translation>允許手動轉接</translation>
    </message>
    <message>
        <source>Ring duration</source>
        <translation>振鈴時長</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>新密碼</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>確認新密碼</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Modify your forwarding password</source>
        <translation>修改您的轉接密碼</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Clear your input</source>
        <translation>清空您的輸入</translation>
    </message>
    <message>
        <source>E-Box Manual Control</source>
        <translation>E-Box 手動控制</translation>
    </message>
    <message>
        <source>Stop Server</source>
        <translation>停止服務</translation>
    </message>
    <message>
        <source>Stop E-Box Server</source>
        <translation>停止 E-Box 服務</translation>
    </message>
    <message>
        <source>Restart Server</source>
        <translation>重新啟動服務</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>服務</translation>
    </message>
    <message>
        <source>Start E-Box Service</source>
        <translation>開通 E-Box 服務</translation>
    </message>
    <message>
        <source>Apply Now!</source>
        <translation>立即申請!</translation>
    </message>
    <message>
        <source>Start E-Box service</source>
        <translation>開通 E-Box 服務</translation>
    </message>
    <message>
        <source>Password can not be empty, please check your input.</source>
        <translation>密碼不能為空，請檢查您的輸入。</translation>
    </message>
    <message>
        <source>Password does not match, please check your input.</source>
        <translation>兩次輸入的密碼不一致，請檢查您的輸入。</translation>
    </message>
    <message>
        <source>Update password  OK!</source>
        <translation>密碼修改成功！</translation>
    </message>
    <message>
        <source>The password can not contain &quot;$&quot;, please check your input.</source>
        <translation>密碼不能包含&quot;$&quot;，請檢查您的輸入。</translation>
    </message>
    <message>
        <source>Server has stopped, the functions of E-Box will be not available.</source>
        <translation>服務已停止，E-Box 的功能將無法使用。</translation>
    </message>
    <message>
        <source>Server has restarted, enjoy E-Box services.</source>
        <translation>服務已重新啟動，請享用 E-Box 服務。</translation>
    </message>
</context>
<context>
    <name>PageGeneral</name>
    <message>
        <source>General Settings</source>
        <translation>一般設定</translation>
    </message>
    <message>
        <source>Set program language to</source>
        <translation>設定程式語言為</translation>
    </message>
    <message>
        <source>Start program at system startup</source>
        <translation>開機時自動啟動程式</translation>
    </message>
    <message>
        <source>Double-click a contact</source>
        <translation>雙擊聯絡人時</translation>
    </message>
    <message>
        <source>Start a chat</source>
        <translation>開始聊天</translation>
    </message>
    <message>
        <source>Start a call</source>
        <translation>開始通話</translation>
    </message>
    <message>
        <source>Display mode of contacts list</source>
        <translation>聯絡人清單顯示方式</translation>
    </message>
    <message>
        <source>Only nickname</source>
        <translation>僅顯示暱稱</translation>
    </message>
    <message>
        <source>Only username</source>
        <translation>僅顯示使用者名稱</translation>
    </message>
    <message>
        <source>Nickname + Username</source>
        <translation>暱稱 + 使用者名稱</translation>
    </message>
    <message>
        <source>Play music in the login process</source>
        <translation>登入過程中播放音樂</translation>
    </message>
    <message>
        <source>Choose Font</source>
        <translation>選擇字型</translation>
    </message>
</context>
<context>
    <name>PageHotkeys</name>
    <message>
        <source>Read message</source>
        <translation>讀取訊息</translation>
    </message>
    <message>
        <source>Send message</source>
        <translation>傳送訊息</translation>
    </message>
    <message>
        <source>Default hotkey</source>
        <translation>預設熱鍵</translation>
    </message>
    <message>
        <source>Custom hotkey</source>
        <translation>自訂熱鍵</translation>
    </message>
    <message>
        <source>Ctrl+Enter to Send</source>
        <translation>按 Ctrl+Enter 傳送</translation>
    </message>
    <message>
        <source>Enter to Send</source>
        <translation>按 Enter 傳送</translation>
    </message>
</context>
<context>
    <name>PageNetwork</name>
    <message>
        <source>Network Settings</source>
        <translation>網路設定</translation>
    </message>
    <message>
        <source>Server Address</source>
        <translation>伺服器位址</translation>
    </message>
</context>
<context>
    <name>PagePersonal</name>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>Visible to all</source>
        <translation>所有人可見</translation>
    </message>
    <message>
        <source>Visible to friends</source>
        <translation>僅好友可見</translation>
    </message>
    <message>
        <source>Invisible to all</source>
        <translation>所有人不可見</translation>
    </message>
    <message>
        <source>Required items</source>
        <translation>必填項目</translation>
    </message>
    <message>
        <source>Base profile</source>
        <translation>基本資料</translation>
    </message>
    <message>
        <source>Advanced profile</source>
        <translation>詳細資料</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>使用者名稱</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>暱稱</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>年齡</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性別</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>國家/地區</translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation>省/州</translation>
    </message>
    <message>
        <source>City</source>
        <translation>城市</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>可見範圍</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>電話</translation>
    </message>
    <message>
        <source>Cell Phone</source>
        <translation>手機</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>個人首頁</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>電子郵件</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>個人簡介</translation>
    </message>
    <message>
        <source>Choose your picture</source>
        <translation>選擇您的頭像</translation>
    </message>
    <message>
        <source>Click to choose your picture</source>
        <translation>按一下選擇您的頭像</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Nickname can not be Empty!</source>
        <translation>暱稱不能為空！</translation>
    </message>
    <message>
        <source>Invalid E-Mail</source>
        <translation>電子郵件地址無效</translation>
    </message>
    <message>
        <source>Profile has been updated successfully.</source>
        <translation>個人資料已成功更新。</translation>
    </message>
    <message>
        <source>Sorry, profile has been updated failed. Please check your network state.</source>
        <translation>抱歉，個人資料更新失敗。請檢查您的網路狀態。</translation>
    </message>
    <message>
        <source>Sorry, the profile is too long to be sent. Please shorten the phone numbers.</source>
        <translation>抱歉，個人資料太長，無法傳送。請縮短電話號碼。</translation>
    </message>
</context>
<context>
    <name>PagePrivacy</name>
    <message>
        <source>Set Privacy</source>
        <translation>隱私設定</translation>
    </message>
    <message>
        <source>Agree All</source>
        <translation>允許任何人加我為好友</translation>
    </message>
    <message>
        <source>Agree via Verify</source>
        <translation>需要驗證才能加我為好友</translation>
    </message>
    <message>
        <source>Reject All</source>
        <translation>拒絕任何人加我為好友</translation>
    </message>
    <message>
        <source>Reject Chat with strangers</source>
        <translation>拒絕與陌生人聊天</translation>
    </message>
    <message>
        <source>Reject Call with strangers</source>
        <translation>拒絕陌生人的呼叫</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Privacy has been modified successfully.</source>
        <translation>隱私設定已成功修改。</translation>
    </message>
    <message>
        <source>Sorry, privacy has been modified failed. Please check your network state and try again.</source>
        <translation>抱歉，隱私設定修改失敗。請檢查您的網路狀態後重試。</translation>
    </message>
</context>
<context>
    <name>PageSecurity</name>
    <message>
        <source>Note:Please provide a password contains at least 6 digits and at most 9 digits.</source>
        <translation>注意：密碼須為 6 到 9 位數字。</translation>
    </message>
    <message>
        <source>Modify Password</source>
        <translation>修改密碼</translation>
    </message>
    <message>
        <source>Old Password</source>
        <translation>舊密碼</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>新密碼</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>確認新密碼</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Old password is empty!</source>
        <translation>舊密碼不能為空！</translation>
    </message>
    <message>
        <source>New password is empty!</source>
        <translation>新密碼不能為空！</translation>
    </message>
    <message>
        <source>New password does not match</source>
        <translation>兩次輸入的新密碼不一致</translation>
    </message>
    <message>
        <source>Password has been modified successfully.</source>
        <translation>密碼已成功修改。</translation>
    </message>
    <message>
        <source>Sorry, password has been modified failed. Please check your network state and try again.</source>
        <translation>抱歉，密碼修改失敗。請檢查您的網路狀態後重試。</translation>
    </message>
    <message>
        <source>Sorry, old password is wrong. Please check your input and try again.</source>
        <translation>抱歉，舊密碼錯誤。請檢查輸入後重試。</translation>
    </message>
    <message>
        <source>Sorry, the new password must be made up of 6 to 9 digits</source>
        <translation>抱歉，新密碼必須由 6 到 9 位數字組成</translation>
    </message>
</context>
<context>
    <name>PageVoIP</name>
    <message>
        <source>VoIP Server</source>
        <translation>VoIP 伺服器</translation>
    </message>
    <message>
        <source>Server Address</source>
        <translation>伺服器位址</translation>
    </message>
    <message>
        <source>Other Settings</source>
        <translation>其他設定</translation>
    </message>
    <message>
        <source>Show number</source>
        <translation>顯示號碼</translation>
    </message>
</context>
<context>
    <name>ParticipantInfoWidget</name>
    <message>
        <source>Idle</source>
        <translation>空閒</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>離線</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>離開</translation>
    </message>
</context>
<context>
    <name>PhoneEntryDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>電話號碼</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>國家/地區</translation>
    </message>
    <message>
        <source>The number you entered is invalid. Please correct the number.</source>
        <translation>您輸入的號碼無效，請更正號碼。</translation>
    </message>
    <message>
        <source>The number you entered is too short. Please correct the number.</source>
        <translation>您輸入的號碼太短，請更正號碼。</translation>
    </message>
    <message>
        <source>Sorry, the phone number has been existed!</source>
        <translation>抱歉，該電話號碼已存在！</translation>
    </message>
    <message>
        <source>Sorry, the phone name contains illegal characters. Please correct the name.</source>
        <translation>抱歉，名稱中含有非法字元，請更正名稱。</translation>
    </message>
</context>
<context>
    <name>Phonebook</name>
    <message>
        <source>Phone Book</source>
        <translation>電話簿</translation>
    </message>
    <message>
        <source>Total count of contacts is</source>
        <translation>聯絡人總數：</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>從電話簿刪除</translation>
    </message>
    <message>
        <source>from phone book?</source>
        <translation>嗎？</translation>
    </message>
    <message>
        <source>Please choose an item from phone book, if no any items, please add first.</source>
        <translation>請先在電話簿中選擇一項；如果沒有任何項目，請先新增。</translation>
    </message>
    <message>
        <source>Phone Index</source>
        <translation>電話索引</translation>
    </message>
    <message>
        <source>Phone Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>Country Code</source>
        <translation>國家代碼</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>電話號碼</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>代碼</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Enter keyword to search the information of phone</source>
        <translation>輸入關鍵字搜尋電話資訊</translation>
    </message>
    <message>
        <source>Add new phone into phone book</source>
        <translation>新增電話到電話簿</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Delete certain phone from phone book</source>
        <translation>從電話簿刪除所選電話</translation>
    </message>
    <message>
        <source>Refresh the information of phone book</source>
        <translation>重新整理電話簿資訊</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>撥打</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>PictureBkWndModel</name>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
</context>
<context>
    <name>PopupWidget</name>
    <message>
        <source>System Broadcast</source>
        <translation>系統廣播</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>ProfileWnd</name>
    <message>
        <source>Profile</source>
        <translation>個人資料</translation>
    </message>
    <message>
        <source>Personal</source>
        <translation type="vanished">個人資訊</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>隱私</translation>
    </message>
</context>
<context>
    <name>RecentContactList</name>
    <message>
        <source>Start Chat</source>
        <translation>開始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>開始通話</translation>
    </message>
    <message>
        <source>Call This Contact</source>
        <translation>撥打給此聯絡人</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Fixed Phone</source>
        <translation>撥打此聯絡人的市話</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Cellphone</source>
        <translation>撥打此聯絡人的手機</translation>
    </message>
    <message>
        <source>Open Phone book</source>
        <translation>開啟電話簿</translation>
    </message>
    <message>
        <source>View Chat Record</source>
        <translation>檢視聊天記錄</translation>
    </message>
    <message>
        <source>Remove This Record</source>
        <translation>移除此記錄</translation>
    </message>
    <message>
        <source>Clear Recent Contact List</source>
        <translation>清除最近聯絡人清單</translation>
    </message>
    <message>
        <source>View This Contact&apos;s Profile</source>
        <translation>檢視此聯絡人的資料</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>抱歉，由於對方的隱私設定，您無法透過此方式撥打給對方。</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>抱歉，該聯絡人沒有設定電話資訊，是否檢視電話簿？</translation>
    </message>
</context>
<context>
    <name>RecordDetailTipWidget</name>
    <message>
        <source>Sender</source>
        <translation>傳送者</translation>
    </message>
    <message>
        <source>Receiver</source>
        <translation>接收者</translation>
    </message>
    <message>
        <source>Message Time</source>
        <translation>訊息時間</translation>
    </message>
</context>
<context>
    <name>SessionHall</name>
    <message>
        <source>Add more people to this call</source>
        <translation>邀請更多人加入本次通話</translation>
    </message>
    <message>
        <source>Create a group chat with all conference members</source>
        <translation>與所有會議成員建立群聊</translation>
    </message>
    <message>
        <source>Show/Hide audio control panel</source>
        <translation>顯示/隱藏音訊控制面板</translation>
    </message>
    <message>
        <source>Mic mute</source>
        <translation>麥克風靜音</translation>
    </message>
    <message>
        <source>Speaker mute</source>
        <translation>揚聲器靜音</translation>
    </message>
    <message>
        <source>Call Duration  </source>
        <translation>通話時長  </translation>
    </message>
    <message>
        <source>1. To improve the quality of your calls, we recommend that you use the headset call. &lt;br&gt;2. If the call does not clear due to the poor network conditions, we recommend that you use the &lt;a href=&quot;%1&quot;&gt;Website Call-back&lt;/a&gt; or &lt;a href=&quot;%2&quot;&gt;Telephone Call-back&lt;/a&gt; function.</source>
        <translation>1. 為提高通話品質，建議您使用耳機通話。&lt;br&gt;2. 如因網路狀況不佳而通話不清晰，建議您使用&lt;a href=&quot;%1&quot;&gt;網站回撥&lt;/a&gt;或&lt;a href=&quot;%2&quot;&gt;電話回撥&lt;/a&gt;功能。</translation>
    </message>
</context>
<context>
    <name>SessionMgr</name>
    <message>
        <source>The call could not be connected: its voice connection failed. Please check your network state and try again.</source>
        <translation>無法接通通話：語音連線失敗。請檢查您的網路狀態後重試。</translation>
    </message>
    <message>
        <source>A call is already in progress.</source>
        <translation type="vanished">已有通話正在進行。</translation>
    </message>
    <message>
        <source>You can not start a call before you log in.</source>
        <translation type="vanished">登入後才能發起通話。</translation>
    </message>
    <message>
        <source>In a call with %1</source>
        <translation type="vanished">正在與 %1 通話</translation>
    </message>
    <message>
        <source>No call in progress</source>
        <translation type="vanished">目前沒有通話</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation type="vanished">掛斷</translation>
    </message>
    <message>
        <source>Query user information failed. Please check your network state.</source>
        <translation>查詢使用者資訊失敗。請檢查您的網路狀態。</translation>
    </message>
    <message>
        <source>External Phone</source>
        <translation>外線電話</translation>
    </message>
    <message>
        <source>The user who you are calling is busy. Please try again later.</source>
        <translation>您撥打的使用者正忙，請稍後再試。</translation>
    </message>
    <message>
        <source>Sorry, the user you are calling is offline</source>
        <translation>抱歉，您撥打的使用者不在線上</translation>
    </message>
    <message>
        <source>You have </source>
        <translation>您有 </translation>
    </message>
    <message>
        <source> missed call.</source>
        <translation> 通未接來電。</translation>
    </message>
    <message>
        <source>You are already in a audio session. You have to leave the session before to start a new call.</source>
        <translation>您已在語音通話中。請先離開目前的通話，再撥打新的電話。</translation>
    </message>
</context>
<context>
    <name>SessionParticipant</name>
    <message>
        <source>Connecting. . .</source>
        <translation>正在連線. . .</translation>
    </message>
    <message>
        <source>Ringing. . .</source>
        <translation>正在響鈴. . .</translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation>已接受邀請</translation>
    </message>
    <message>
        <source>Join Session Successfully</source>
        <translation>已成功加入會話</translation>
    </message>
    <message>
        <source>Call in Progress</source>
        <translation>通話中</translation>
    </message>
    <message>
        <source>Call Ended</source>
        <translation>通話已結束</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>來電</translation>
    </message>
    <message>
        <source>Start forwarding...</source>
        <translation>開始轉接...</translation>
    </message>
    <message>
        <source>Chat with this contact</source>
        <translation>與此聯絡人聊天</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation>掛斷</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>主持人</translation>
    </message>
</context>
<context>
    <name>SettingsHealth</name>
    <message>
        <source>the disk that holds them is full</source>
        <translation>保存它們的磁碟已滿</translation>
    </message>
    <message>
        <source>the disk that holds them can only be read</source>
        <translation>保存它們的磁碟只能讀取</translation>
    </message>
    <message>
        <source>their folder cannot be written</source>
        <translation>無法寫入它們所在的資料夾</translation>
    </message>
    <message>
        <source>the disk refused them (%1)</source>
        <translation>磁碟拒絕了寫入（%1）</translation>
    </message>
    <message>
        <source>The settings cannot be saved: %1. Your changes are in use while OXU runs and are saved as soon as the disk takes them; if OXU ends before then, they are lost.</source>
        <translation>設定無法儲存：%1。您的變更在 OXU 執行期間仍然有效，並會在磁碟可以寫入時立即儲存；如果 OXU 在此之前結束，這些變更將會遺失。</translation>
    </message>
</context>
<context>
    <name>SettingsWnd</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>General</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>網路</translation>
    </message>
    <message>
        <source>E-Box</source>
        <translation>E-Box</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音訊</translation>
    </message>
    <message>
        <source>IP Call</source>
        <translation type="vanished">IP 電話</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation type="vanished">快速鍵</translation>
    </message>
    <message>
        <source>General Settings : Set up all the basics you need to use OXU</source>
        <translation>一般設定：設定使用 OXU 所需的各項基本選項</translation>
    </message>
    <message>
        <source>Network Settings : Set up network settings</source>
        <translation>網路設定：設定網路選項</translation>
    </message>
    <message>
        <source>Audio Settings : Set up sound on your computer</source>
        <translation>音訊設定：設定電腦上的聲音</translation>
    </message>
    <message>
        <source>VoIP Settings : Set up VoIP Settings</source>
        <translation>IP 電話設定：設定 IP 電話選項</translation>
    </message>
    <message>
        <source>EBox Settings : Set up E-Box Settings</source>
        <translation>E-Box 設定：設定 E-Box 選項</translation>
    </message>
    <message>
        <source>VoIP</source>
        <translation>IP 電話</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>快速鍵</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>SoundDeviceNotice</name>
    <message>
        <source>No sound device was found: calls have no sound. Start a sound server (PulseAudio or PipeWire) or connect a microphone and a speaker.</source>
        <translation>未找到聲音裝置：通話沒有聲音。請啟動聲音服務（PulseAudio 或 PipeWire），或連接麥克風和揚聲器。</translation>
    </message>
    <message>
        <source>No microphone was found: in calls the other side hears nothing. Connect a microphone or make one available in the sound server (PulseAudio or PipeWire).</source>
        <translation>未找到麥克風：通話中對方聽不到您的聲音。請連接麥克風，或在聲音服務（PulseAudio 或 PipeWire）中啟用一個麥克風。</translation>
    </message>
    <message>
        <source>No speaker was found: calls and rings cannot be heard. Connect a speaker or make one available in the sound server (PulseAudio or PipeWire).</source>
        <translation>未找到揚聲器：通話和鈴聲都聽不到。請連接揚聲器，或在聲音服務（PulseAudio 或 PipeWire）中啟用一個揚聲器。</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>No update server is set (&quot;webhost&quot; in [UpdateServer] of %1).</source>
        <translation>未設定升級伺服器（%1 中 [UpdateServer] 的 &quot;webhost&quot;）。</translation>
    </message>
    <message>
        <source>The update cannot be checked: %1 cannot be written (%2).</source>
        <translation>無法檢查升級：%1 無法寫入（%2）。</translation>
    </message>
    <message>
        <source>The update server answered with HTTP status %1.</source>
        <translation>升級伺服器傳回了 HTTP 狀態 %1。</translation>
    </message>
    <message>
        <source>%1 cannot be written.</source>
        <translation>%1 無法寫入。</translation>
    </message>
    <message>
        <source>The update server&apos;s answer is not an update recipe.</source>
        <translation>升級伺服器的回應不是升級清單。</translation>
    </message>
    <message>
        <source>The update server did not send the recipe within %1 seconds.</source>
        <translation>升級伺服器未在 %1 秒內傳來升級清單。</translation>
    </message>
</context>
<context>
    <name>VisualValidation</name>
    <message>
        <source>Verification</source>
        <translation>驗證</translation>
    </message>
    <message>
        <source>Please input the following verification code without case-sensitive.</source>
        <translation>請輸入下圖中的驗證碼（不區分大小寫）。</translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>驗證碼</translation>
    </message>
    <message>
        <source>Verification code input error!</source>
        <translation>驗證碼輸入錯誤！</translation>
    </message>
    <message>
        <source>Do not know, switch a picture</source>
        <translation>看不清楚，換一張</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>VoIPModuleMgr</name>
    <message>
        <source>Verify pre-pay card finished...</source>
        <translation>預付費卡驗證完畢...</translation>
    </message>
    <message>
        <source>Phone number is empty. Call out failed.</source>
        <translation>電話號碼為空，呼叫失敗。</translation>
    </message>
    <message>
        <source>Card number is empty. Call out failed.</source>
        <translation>卡號為空，呼叫失敗。</translation>
    </message>
    <message>
        <source>Password is empty, Call out failed.</source>
        <translation>密碼為空，呼叫失敗。</translation>
    </message>
    <message>
        <source>Query information of pre-pay card failed.</source>
        <translation>查詢預付費卡資訊失敗。</translation>
    </message>
    <message>
        <source>Pre-pay card has been locked. Call out failed.</source>
        <translation>預付費卡已被鎖定，呼叫失敗。</translation>
    </message>
    <message>
        <source>Pre-pay card does not exist.</source>
        <translation>預付費卡不存在。</translation>
    </message>
    <message>
        <source>Password of pre-pay card is wrong.</source>
        <translation>預付費卡密碼錯誤。</translation>
    </message>
    <message>
        <source>Account balance is insufficient.</source>
        <translation>帳戶餘額不足。</translation>
    </message>
    <message>
        <source>Billing module does not exist.</source>
        <translation>計費模組不存在。</translation>
    </message>
    <message>
        <source>Port is busy now. Please redial later.</source>
        <translation>線路正忙，請稍後重撥。</translation>
    </message>
    <message>
        <source>No enough port. Please redial later.</source>
        <translation>線路不足，請稍後重撥。</translation>
    </message>
    <message>
        <source>No one was answering phones or others hang up.</source>
        <translation>無人接聽或對方已掛機。</translation>
    </message>
    <message>
        <source>Show number is empty.</source>
        <translation>顯示號碼為空。</translation>
    </message>
    <message>
        <source>Billing errors.</source>
        <translation>計費錯誤。</translation>
    </message>
    <message>
        <source>Account balance is insufficient. The call will be interrupted</source>
        <translation>帳戶餘額不足，通話將被中斷</translation>
    </message>
    <message>
        <source>Query information of pre-pay card from server failed.</source>
        <translation>從伺服器查詢預付費卡資訊失敗。</translation>
    </message>
    <message>
        <source>Shut audio card failed.</source>
        <translation>關閉音效卡失敗。</translation>
    </message>
    <message>
        <source>Parameters analysis errors.</source>
        <translation>參數解析錯誤。</translation>
    </message>
    <message>
        <source>Load communication module failed.</source>
        <translation>載入通訊模組失敗。</translation>
    </message>
    <message>
        <source>Connect to the port of telephone conference failed.</source>
        <translation>連接電話會議節點失敗。</translation>
    </message>
    <message>
        <source>Start verifying pre-pay card.</source>
        <translation>開始驗證預付費卡。</translation>
    </message>
    <message>
        <source>Lack necessary information. Such as pre-pay card number, password and show number.</source>
        <translation>缺少必要資訊，如預付費卡號、密碼和顯示號碼。</translation>
    </message>
    <message>
        <source>Start calling out...</source>
        <translation>開始呼叫...</translation>
    </message>
    <message>
        <source>Call in Progress</source>
        <translation>正在通話</translation>
    </message>
    <message>
        <source>No one was answering phones or has been hang up.</source>
        <translation>無人接聽或已掛機。</translation>
    </message>
    <message>
        <source>Phone has been hung up. The call is finished</source>
        <translation>對方已掛機，通話結束</translation>
    </message>
    <message>
        <source>You have hung up.</source>
        <translation>您已掛機。</translation>
    </message>
    <message>
        <source>Calling in progress already. You should end it before starting a new call.</source>
        <translation>已有通話正在進行，請先結束它再開始新的呼叫。</translation>
    </message>
    <message>
        <source>Lost connection.</source>
        <translation>連線已中斷。</translation>
    </message>
    <message>
        <source>Query information OK.</source>
        <translation>查詢資訊成功。</translation>
    </message>
    <message>
        <source>Function is not available.</source>
        <translation>功能不可用。</translation>
    </message>
    <message>
        <source>The number is masked.</source>
        <translation>該號碼已被封鎖。</translation>
    </message>
</context>
<context>
    <name>WebLinkMgr</name>
    <message>
        <source>OXU</source>
        <translation>OXU</translation>
    </message>
    <message>
        <source>My OXU</source>
        <translation>我的 OXU</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>官方首頁</translation>
    </message>
    <message>
        <source>Forum</source>
        <translation>論壇</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能介紹</translation>
    </message>
    <message>
        <source>Preferential</source>
        <translation>優惠活動</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>產品</translation>
    </message>
    <message>
        <source>Multi-Call</source>
        <translation>多方通話</translation>
    </message>
    <message>
        <source>Web Call</source>
        <translation>網路回撥</translation>
    </message>
    <message>
        <source>G-Call</source>
        <translation>全球通話</translation>
    </message>
    <message>
        <source>One Code</source>
        <translation>一號通</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>帳戶</translation>
    </message>
    <message>
        <source>Combo</source>
        <translation>套餐</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>業務</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>餘額</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>明細</translation>
    </message>
    <message>
        <source>Replenish</source>
        <translation>儲值</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Phone Book</source>
        <translation>電話簿</translation>
    </message>
    <message>
        <source>Bind</source>
        <translation>綁定</translation>
    </message>
    <message>
        <source>Domain Set</source>
        <translation>網域設定</translation>
    </message>
    <message>
        <source>Site Set</source>
        <translation>網站設定</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>個人資料</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>說明中心</translation>
    </message>
    <message>
        <source>Call Rate</source>
        <translation>通話資費</translation>
    </message>
    <message>
        <source>Func. Rate</source>
        <translation>功能資費</translation>
    </message>
</context>
<context>
    <name>WebPageOpener</name>
    <message>
        <source>This page cannot be opened: the service has not named its web site.</source>
        <translation>無法開啟此頁面：服務尚未設定其網站位址。</translation>
    </message>
    <message>
        <source>This link was not opened: it names a user before the web site %1, which hides where the link really leads.</source>
        <translation>未開啟此連結：它在網站 %1 之前寫有使用者名稱，這會掩蓋連結真正通往的地方。</translation>
    </message>
    <message>
        <source>This link was not opened: its address is %1 characters long, more than a web browser takes.</source>
        <translation>未開啟此連結：其位址長達 %1 個字元，超出網頁瀏覽器所能接受的長度。</translation>
    </message>
    <message>
        <source>The web browser could not be started for this page. Copy the address and open it yourself:</source>
        <translation>無法為此頁面啟動網頁瀏覽器。請複製下面的位址，自行開啟：</translation>
    </message>
</context>
</TS>
