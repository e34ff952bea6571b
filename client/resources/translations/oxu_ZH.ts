<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AboutWindow</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AboutWindowClass</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>OXU</source>
        <translation>OXU</translation>
    </message>
    <message>
        <source>Made by the Oxu team</source>
        <translation>Oxu 团队出品</translation>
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
        <translation>想和您成为好友</translation>
    </message>
    <message>
        <source>Add you as friend</source>
        <translation>已将您添加为好友</translation>
    </message>
    <message>
        <source>Reject your request</source>
        <translation>拒绝了您的请求</translation>
    </message>
    <message>
        <source>Agree your request</source>
        <translation>同意了您的请求</translation>
    </message>
    <message>
        <source>Agree and add you as a friend</source>
        <translation>同意并将您添加为好友</translation>
    </message>
    <message>
        <source>Reject Information</source>
        <translation>拒绝理由</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>附加信息</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Who you will add</source>
        <translation>您要添加的好友</translation>
    </message>
    <message>
        <source>Who reject everyone</source>
        <translation>该用户拒绝任何人添加其为好友</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Add Friend</source>
        <translation>添加好友</translation>
    </message>
    <message>
        <source>Please input the verify info.</source>
        <translation>请输入验证信息。</translation>
    </message>
    <message>
        <source>Agree and add</source>
        <translation>同意并添加</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>同意</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>拒绝</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>理由</translation>
    </message>
    <message>
        <source>Select Group</source>
        <translation>选择分组</translation>
    </message>
    <message>
        <source>Add New Group</source>
        <translation>添加新分组</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>添加新分组</translation>
    </message>
    <message>
        <source>Please input the name of the new group.</source>
        <translation>请输入新分组的名称。</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Input the name of the new group in the edit and click OK button.</source>
        <translation>在编辑框中输入新分组的名称，然后单击“确定”按钮。</translation>
    </message>
</context>
<context>
    <name>AdvancedSearchWidget</name>
    <message>
        <source>All countries/states</source>
        <translation>所有国家/地区</translation>
    </message>
    <message>
        <source>Advanced Search</source>
        <translation>高级查找</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>还原</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>查找</translation>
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
        <translation>个结果。</translation>
    </message>
    <message>
        <source>results.</source>
        <translation>个结果。</translation>
    </message>
    <message>
        <source>Please select the user you are looking for and click Add button.</source>
        <translation>请选择您要找的用户，然后单击“添加”按钮。</translation>
    </message>
    <message>
        <source>Please choose a user from the result list.</source>
        <translation>请从结果列表中选择一个用户。</translation>
    </message>
    <message>
        <source>Enter OXU username, nickname or E-Mail address in this edit or leave it blank, and combine the following conditions, find more friends.</source>
        <translation>在此输入 OXU 用户名、昵称或电子邮件地址（也可以留空），再结合以下条件，查找更多好友。</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>国家/地区</translation>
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
        <translation>性别</translation>
    </message>
    <message>
        <source>Age Range</source>
        <translation>年龄范围</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>View Profile</source>
        <translation>查看资料</translation>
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
        <translation>所有年龄</translation>
    </message>
    <message>
        <source>Select Group</source>
        <translation>选择分组</translation>
    </message>
</context>
<context>
    <name>CModifyCellPhone</name>
    <message>
        <source>Modify cellphone number</source>
        <translation>修改手机号码</translation>
    </message>
    <message>
        <source>Input cellphone number of this contact. The maximum length is 18 numbers.</source>
        <translation>输入该联系人的手机号码，最多 18 位数字。</translation>
    </message>
</context>
<context>
    <name>CModifyFixedphone</name>
    <message>
        <source>Modify fixed phone number</source>
        <translation>修改固定电话号码</translation>
    </message>
    <message>
        <source>Input fixed phone number of this contact. The maximum length is 18 numbers.</source>
        <translation>输入该联系人的固定电话号码，最多 18 位数字。</translation>
    </message>
</context>
<context>
    <name>CallRecordMenu</name>
    <message>
        <source>View History</source>
        <translation>查看通话记录</translation>
    </message>
    <message>
        <source>Clear Recent Calls</source>
        <translation>清除最近通话</translation>
    </message>
</context>
<context>
    <name>CallRuleText</name>
    <message>
        <source>Domestic fixed-line telephone/cellphone</source>
        <translation>国内固定电话/手机</translation>
    </message>
    <message>
        <source>Area code</source>
        <translation>区号</translation>
    </message>
    <message>
        <source>fixed-line telephone number (or little smart number)</source>
        <translation>固定电话号码（或小灵通号码）</translation>
    </message>
    <message>
        <source>Input number directly, without zero</source>
        <translation>直接输入号码，不加零</translation>
    </message>
    <message>
        <source>Foreign fixed-line telephone/cellphone</source>
        <translation>国外固定电话/手机</translation>
    </message>
    <message>
        <source>International code</source>
        <translation>国际区号</translation>
    </message>
    <message>
        <source>Fixed-line telephone number</source>
        <translation>固定电话号码</translation>
    </message>
    <message>
        <source>Cellphone number </source>
        <translation>手机号码 </translation>
    </message>
</context>
<context>
    <name>ChatContactTreeWidget</name>
    <message>
        <source>Service Center</source>
        <translation>服务中心</translation>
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
        <translation>所有分组</translation>
    </message>
    <message>
        <source>Do you really want to delete chat history with</source>
        <translation>确定要删除与以下联系人的聊天记录吗：</translation>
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
        <translation>字体</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Send a flash window</source>
        <translation>发送闪屏振动</translation>
    </message>
    <message>
        <source>Input your message here</source>
        <translation>在此输入消息</translation>
    </message>
</context>
<context>
    <name>ChatHistoryCarrierTitle</name>
    <message>
        <source>The chat history with </source>
        <translation>聊天记录：</translation>
    </message>
    <message>
        <source>Search Result</source>
        <translation>查找结果</translation>
    </message>
</context>
<context>
    <name>ChatHistoryHealth</name>
    <message>
        <source>the disk that holds it is full</source>
        <translation>保存它的磁盘已满</translation>
    </message>
    <message>
        <source>the disk that holds it can only be read</source>
        <translation>保存它的磁盘只能读取</translation>
    </message>
    <message>
        <source>its file can only be read, not written</source>
        <translation>它的文件只能读取，不能写入</translation>
    </message>
    <message>
        <source>its file cannot be opened for writing</source>
        <translation>无法打开它的文件进行写入</translation>
    </message>
    <message>
        <source>another program keeps its file locked</source>
        <translation>另一个程序锁定了它的文件</translation>
    </message>
    <message>
        <source>its file is damaged</source>
        <translation>它的文件已损坏</translation>
    </message>
    <message>
        <source>the disk reported an error (%1)</source>
        <translation>磁盘报告了错误（%1）</translation>
    </message>
    <message>
        <source>the database refused it</source>
        <translation>数据库拒绝了写入</translation>
    </message>
    <message>
        <source>the database refused it (%1)</source>
        <translation>数据库拒绝了写入（%1）</translation>
    </message>
    <message>
        <source>The chat history cannot be saved: %1. Messages still arrive and are shown, but those shown until this is put right are not kept in the chat records.</source>
        <translation>无法保存聊天记录：%1。消息仍会送达并显示，但在问题解决之前显示的消息不会保存到聊天记录中。</translation>
    </message>
</context>
<context>
    <name>ChatHistoryItem</name>
    <message>
        <source>Replay</source>
        <translation>回复</translation>
    </message>
</context>
<context>
    <name>ChatHistoryManager</name>
    <message>
        <source>Chat Records</source>
        <translation>聊天记录</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>范围</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Selected Friend</source>
        <translation>选中的好友</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Enter keyword here</source>
        <translation>在此输入关键字</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Please input keyword to search!</source>
        <translation>请输入要查找的关键字！</translation>
    </message>
</context>
<context>
    <name>ChatHistoryView</name>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
</context>
<context>
    <name>ChatMgr</name>
    <message>
        <source>The messages not delivered yet are saved on this computer again.</source>
        <translation>尚未送达的消息已重新保存在这台电脑上。</translation>
    </message>
    <message>
        <source>the disk that holds them is full</source>
        <translation>保存它们的磁盘已满</translation>
    </message>
    <message>
        <source>the disk that holds them can only be read</source>
        <translation>保存它们的磁盘只能读取</translation>
    </message>
    <message>
        <source>their file cannot be written</source>
        <translation>无法写入它们的文件</translation>
    </message>
    <message>
        <source>the disk reported an error (%1)</source>
        <translation>磁盘报告了错误（%1）</translation>
    </message>
    <message>
        <source>The messages not delivered yet cannot be saved on this computer: %1. They are still being sent, but would be lost if the program stopped now. They are saved as soon as this is put right.</source>
        <translation>尚未送达的消息无法保存在这台电脑上：%1。它们仍在发送，但如果程序现在停止，它们将会丢失。问题解决后会立即保存。</translation>
    </message>
</context>
<context>
    <name>ChatNodeTreeView</name>
    <message>
        <source>OXU Card</source>
        <translation>OXU 账号</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
</context>
<context>
    <name>ChatRecordsEdit</name>
    <message>
        <source>Bold</source>
        <translation>粗体</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>Recent Chat Records</source>
        <translation>最近聊天记录</translation>
    </message>
    <message>
        <source>is inputing</source>
        <translation>正在输入</translation>
    </message>
    <message>
        <source>Possibly due to the network issues, the following message has been sent failed.</source>
        <translation>可能由于网络原因，以下消息发送失败。</translation>
    </message>
    <message>
        <source>Just send a flash to you.</source>
        <translation>刚刚向您发送了一个闪屏振动。</translation>
    </message>
    <message>
        <source>Send a flash to</source>
        <translation>发送闪屏振动给</translation>
    </message>
    <message>
        <source>Sorry, you send message too fast, please slow down and take a rest.</source>
        <translation>抱歉，您发送消息过快，请稍后再发。</translation>
    </message>
    <message>
        <source>Sorry, you can not send flash screen too fast.</source>
        <translation>抱歉，您发送闪屏振动过于频繁。</translation>
    </message>
</context>
<context>
    <name>ChatWindow</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>还原</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>邀请</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>电话</translation>
    </message>
    <message>
        <source>Cellphone</source>
        <translation>手机</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Enter your communication house now!</source>
        <translation>立即进入您的通信空间！</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Exit the chat window</source>
        <translation>退出聊天窗口</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Send the message</source>
        <translation>发送消息</translation>
    </message>
    <message>
        <source>Oh</source>
        <translation>哦</translation>
    </message>
    <message>
        <source>Ok,Ok,I see!</source>
        <translation>好的，好的，我知道了！</translation>
    </message>
    <message>
        <source>Enter to Send</source>
        <translation>按 Enter 发送</translation>
    </message>
    <message>
        <source>Ctrl+Enter to Send</source>
        <translation>按 Ctrl+Enter 发送</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>抱歉，由于对方的隐私设置，您无法通过此方式呼叫对方。</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>抱歉，该联系人没有设置电话信息，是否查看电话簿？</translation>
    </message>
    <message>
        <source>The message cannot be empty,please input again.</source>
        <translation>消息不能为空，请重新输入。</translation>
    </message>
    <message>
        <source>Sorry, the message is too long to send. Please shorten it and send it again.</source>
        <translation>抱歉，消息过长，无法发送。请缩短后重新发送。</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>A message holds at most %1 characters: the rest of what you typed or pasted was cut off.</source>
        <translation>一条消息最多 %1 个字符：您输入或粘贴的其余内容已被截去。</translation>
    </message>
</context>
<context>
    <name>CommMgr</name>
    <message>
        <source>Sorry, the program logout abnormally. Please check your network state and login again. If this happen again, please contact with your network administrator.</source>
        <translation>抱歉，程序异常注销。请检查网络状态后重新登录。如果再次出现此问题，请与网络管理员联系。</translation>
    </message>
    <message>
        <source>Sorry, you have joined the audio session failed. Maybe the session has been destroyed.</source>
        <translation>抱歉，加入语音会话失败，该会话可能已被解散。</translation>
    </message>
    <message>
        <source>Sorry, the program logout abnormally. Maybe server has been reboot, please login again.</source>
        <translation>抱歉，程序异常注销，可能是服务器已重启，请重新登录。</translation>
    </message>
    <message>
        <source>System Broadcast</source>
        <translation>系统广播</translation>
    </message>
</context>
<context>
    <name>ConfigMessageWindow</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>还原</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Do not ask me again</source>
        <translation>不再询问</translation>
    </message>
</context>
<context>
    <name>ContactInfo</name>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>年龄</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>国家/地区</translation>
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
        <translation>电话</translation>
    </message>
    <message>
        <source>Cell Phone</source>
        <translation>手机</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>个人主页</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>电子邮件</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>个人简介</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>个人资料</translation>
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
        <translation>的个人资料</translation>
    </message>
    <message>
        <source>My Profile</source>
        <translation>我的个人资料</translation>
    </message>
</context>
<context>
    <name>ContactListItem</name>
    <message>
        <source>Start Chat</source>
        <translation>开始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>开始通话</translation>
    </message>
    <message>
        <source>Call Cellphone</source>
        <translation>呼叫手机</translation>
    </message>
    <message>
        <source>Call Fixed phone</source>
        <translation>呼叫固定电话</translation>
    </message>
    <message>
        <source>New message</source>
        <translation>新消息</translation>
    </message>
</context>
<context>
    <name>ContactMgr</name>
    <message>
        <source>Input part of the nickname or username of the contact 
who you are interested. Support Pinyin.</source>
        <translation>输入您要找的联系人的部分昵称或用户名，
支持拼音。</translation>
    </message>
    <message>
        <source>Enter keywords here</source>
        <translation>在此输入关键字</translation>
    </message>
    <message>
        <source>Sorry, this user is already in your contact list!</source>
        <translation>抱歉，该用户已在您的联系人列表中！</translation>
    </message>
    <message>
        <source>Sorry, you can not add yourself into contact list!</source>
        <translation>抱歉，您不能将自己添加到联系人列表！</translation>
    </message>
    <message>
        <source>Sorry, the number of your contacts is touch the maximum limitation</source>
        <translation>抱歉，您的联系人数量已达到上限</translation>
    </message>
    <message>
        <source>Contact List</source>
        <translation>联系人列表</translation>
    </message>
    <message>
        <source>Recent Contact</source>
        <translation>最近联系人</translation>
    </message>
</context>
<context>
    <name>ContactTreeWidget</name>
    <message>
        <source>Delete contact done</source>
        <translation>联系人已删除</translation>
    </message>
    <message>
        <source>Delete contact failed</source>
        <translation>删除联系人失败</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>确定从联系人列表中删除</translation>
    </message>
    <message>
        <source>from contact list? (Unrecoverable)</source>
        <translation>吗？（删除后无法恢复）</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>抱歉，由于对方的隐私设置，您无法通过此方式呼叫对方。</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>抱歉，该联系人没有设置电话信息，是否查看电话簿？</translation>
    </message>
    <message>
        <source>Sorry, this group is not empty.</source>
        <translation>抱歉，该分组不为空。</translation>
    </message>
    <message>
        <source>Sorry, the number of custom group is touch the maximum limitation</source>
        <translation>抱歉，自定义分组数量已达到上限</translation>
    </message>
    <message>
        <source>Show All  Contacts</source>
        <translation>显示全部联系人</translation>
    </message>
    <message>
        <source>Show Online Contacts</source>
        <translation>仅显示在线联系人</translation>
    </message>
    <message>
        <source>Create New Group</source>
        <translation>新建分组</translation>
    </message>
    <message>
        <source>Add New Contact</source>
        <translation>添加联系人</translation>
    </message>
    <message>
        <source>Rename Group</source>
        <translation>重命名分组</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>删除分组</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>全部展开</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>全部折叠</translation>
    </message>
    <message>
        <source>Sort By Nickname</source>
        <translation>按昵称排序</translation>
    </message>
    <message>
        <source>Sort By Username</source>
        <translation>按用户名排序</translation>
    </message>
    <message>
        <source>Call This Contact</source>
        <translation>呼叫此联系人</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Fixed Phone</source>
        <translation>呼叫此联系人的固定电话</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Cellphone</source>
        <translation>呼叫此联系人的手机</translation>
    </message>
    <message>
        <source>View This Contact&apos;s Profile</source>
        <translation>查看此联系人的资料</translation>
    </message>
    <message>
        <source>Start Chat</source>
        <translation>开始聊天</translation>
    </message>
    <message>
        <source>View Chat Record</source>
        <translation>查看聊天记录</translation>
    </message>
    <message>
        <source>Delete This Contact</source>
        <translation>删除此联系人</translation>
    </message>
    <message>
        <source>Open Phone book</source>
        <translation>打开电话簿</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>排序</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>开始通话</translation>
    </message>
    <message>
        <source>Move to</source>
        <translation>移动到</translation>
    </message>
    <message>
        <source>My Friends</source>
        <translation>我的好友</translation>
    </message>
    <message>
        <source>Service Center</source>
        <translation>服务中心</translation>
    </message>
    <message>
        <source>Welcome to use OXU</source>
        <translation>欢迎使用 OXU</translation>
    </message>
</context>
<context>
    <name>ControlBarWidget</name>
    <message>
        <source>Current Page</source>
        <translation>当前页</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>首页</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>末页</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>转到</translation>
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
        <translation>阿尔巴尼亚</translation>
    </message>
    <message>
        <source>Algeria</source>
        <translation>阿尔及利亚</translation>
    </message>
    <message>
        <source>American Samoa</source>
        <translation>美属萨摩亚</translation>
    </message>
    <message>
        <source>Andorra</source>
        <translation>安道尔</translation>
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
        <translation>南极洲</translation>
    </message>
    <message>
        <source>Antigua and Barbuda</source>
        <translation>安提瓜和巴布达</translation>
    </message>
    <message>
        <source>Argentina</source>
        <translation>阿根廷</translation>
    </message>
    <message>
        <source>Armenia</source>
        <translation>亚美尼亚</translation>
    </message>
    <message>
        <source>Aruba</source>
        <translation>阿鲁巴</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>澳大利亚</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>奥地利</translation>
    </message>
    <message>
        <source>Azerbaijan</source>
        <translation>阿塞拜疆</translation>
    </message>
    <message>
        <source>Bahamas, The</source>
        <translation>巴哈马</translation>
    </message>
    <message>
        <source>Bahrain</source>
        <translation>巴林</translation>
    </message>
    <message>
        <source>Bangladesh</source>
        <translation>孟加拉国</translation>
    </message>
    <message>
        <source>Barbados</source>
        <translation>巴巴多斯</translation>
    </message>
    <message>
        <source>Belarus</source>
        <translation>白俄罗斯</translation>
    </message>
    <message>
        <source>Belgium</source>
        <translation>比利时</translation>
    </message>
    <message>
        <source>Belize</source>
        <translation>伯利兹</translation>
    </message>
    <message>
        <source>Benin</source>
        <translation>贝宁</translation>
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
        <translation>玻利维亚</translation>
    </message>
    <message>
        <source>Bosnia and Herzegovina</source>
        <translation>波斯尼亚和黑塞哥维那</translation>
    </message>
    <message>
        <source>Bouvet Island</source>
        <translation>布韦岛</translation>
    </message>
    <message>
        <source>Brazil</source>
        <translation>巴西</translation>
    </message>
    <message>
        <source>Brunei</source>
        <translation>文莱</translation>
    </message>
    <message>
        <source>Bulgaria</source>
        <translation>保加利亚</translation>
    </message>
    <message>
        <source>Burkina Faso</source>
        <translation>布基纳法索</translation>
    </message>
    <message>
        <source>Burundi</source>
        <translation>布隆迪</translation>
    </message>
    <message>
        <source>Cambodia</source>
        <translation>柬埔寨</translation>
    </message>
    <message>
        <source>Cameroon</source>
        <translation>喀麦隆</translation>
    </message>
    <message>
        <source>Canada</source>
        <translation>加拿大</translation>
    </message>
    <message>
        <source>Cape Verde</source>
        <translation>佛得角</translation>
    </message>
    <message>
        <source>Cayman Islands</source>
        <translation>开曼群岛</translation>
    </message>
    <message>
        <source>Central African Republic</source>
        <translation>中非共和国</translation>
    </message>
    <message>
        <source>Chad</source>
        <translation>乍得</translation>
    </message>
    <message>
        <source>Chile</source>
        <translation>智利</translation>
    </message>
    <message>
        <source>China</source>
        <translation>中国</translation>
    </message>
    <message>
        <source>Colombia</source>
        <translation>哥伦比亚</translation>
    </message>
    <message>
        <source>Congo(Brazzaville)</source>
        <translation>刚果(布)</translation>
    </message>
    <message>
        <source>Congo(Kinshasa)</source>
        <translation>刚果(金)</translation>
    </message>
    <message>
        <source>Cook Islands</source>
        <translation>库克群岛</translation>
    </message>
    <message>
        <source>Costa Rica</source>
        <translation>哥斯达黎加</translation>
    </message>
    <message>
        <source>Cote D&apos;Ivoire</source>
        <translation>科特迪瓦</translation>
    </message>
    <message>
        <source>Croatia</source>
        <translation>克罗地亚</translation>
    </message>
    <message>
        <source>Cuba</source>
        <translation>古巴</translation>
    </message>
    <message>
        <source>Cyprus</source>
        <translation>塞浦路斯</translation>
    </message>
    <message>
        <source>Czech Republic</source>
        <translation>捷克</translation>
    </message>
    <message>
        <source>Denmark</source>
        <translation>丹麦</translation>
    </message>
    <message>
        <source>Djibouti</source>
        <translation>吉布提</translation>
    </message>
    <message>
        <source>Dominica</source>
        <translation>多米尼克</translation>
    </message>
    <message>
        <source>Dominican Republic</source>
        <translation>多米尼加共和国</translation>
    </message>
    <message>
        <source>East Timor</source>
        <translation>东帝汶</translation>
    </message>
    <message>
        <source>Ecuador</source>
        <translation>厄瓜多尔</translation>
    </message>
    <message>
        <source>Egypt</source>
        <translation>埃及</translation>
    </message>
    <message>
        <source>El Salvador</source>
        <translation>萨尔瓦多</translation>
    </message>
    <message>
        <source>Equatorial Guinea</source>
        <translation>赤道几内亚</translation>
    </message>
    <message>
        <source>Eritrea</source>
        <translation>厄立特里亚</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>爱沙尼亚</translation>
    </message>
    <message>
        <source>Ethiopia</source>
        <translation>埃塞俄比亚</translation>
    </message>
    <message>
        <source>Falkland Islands(Malvinas)</source>
        <translation>福克兰群岛(马尔维纳斯)</translation>
    </message>
    <message>
        <source>Faroe Islands</source>
        <translation>法罗群岛</translation>
    </message>
    <message>
        <source>Fiji</source>
        <translation>斐济</translation>
    </message>
    <message>
        <source>Finland</source>
        <translation>芬兰</translation>
    </message>
    <message>
        <source>France</source>
        <translation>法国</translation>
    </message>
    <message>
        <source>French Guiana</source>
        <translation>法属圭亚那</translation>
    </message>
    <message>
        <source>French Polynesia</source>
        <translation>法属波利尼西亚</translation>
    </message>
    <message>
        <source>Gabon</source>
        <translation>加蓬</translation>
    </message>
    <message>
        <source>Gambia, The</source>
        <translation>冈比亚</translation>
    </message>
    <message>
        <source>Georgia</source>
        <translation>格鲁吉亚</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>德国</translation>
    </message>
    <message>
        <source>Ghana</source>
        <translation>加纳</translation>
    </message>
    <message>
        <source>Gibraltar</source>
        <translation>直布罗陀</translation>
    </message>
    <message>
        <source>Greece</source>
        <translation>希腊</translation>
    </message>
    <message>
        <source>Greenland</source>
        <translation>格陵兰</translation>
    </message>
    <message>
        <source>Grenada</source>
        <translation>格林纳达</translation>
    </message>
    <message>
        <source>Guadeloupe</source>
        <translation>瓜德罗普</translation>
    </message>
    <message>
        <source>Guam</source>
        <translation>关岛</translation>
    </message>
    <message>
        <source>Guatemala</source>
        <translation>危地马拉</translation>
    </message>
    <message>
        <source>Guinea</source>
        <translation>几内亚</translation>
    </message>
    <message>
        <source>Guinea-Bissau</source>
        <translation>几内亚比绍</translation>
    </message>
    <message>
        <source>Guyana</source>
        <translation>圭亚那</translation>
    </message>
    <message>
        <source>Haiti</source>
        <translation>海地</translation>
    </message>
    <message>
        <source>Heard Island and McDonald Islands</source>
        <translation>赫德岛和麦克唐纳群岛</translation>
    </message>
    <message>
        <source>Honduras</source>
        <translation>洪都拉斯</translation>
    </message>
    <message>
        <source>Hong Kong</source>
        <translation>中国香港</translation>
    </message>
    <message>
        <source>Hungary</source>
        <translation>匈牙利</translation>
    </message>
    <message>
        <source>Iceland</source>
        <translation>冰岛</translation>
    </message>
    <message>
        <source>India</source>
        <translation>印度</translation>
    </message>
    <message>
        <source>Indonesia</source>
        <translation>印度尼西亚</translation>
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
        <translation>爱尔兰</translation>
    </message>
    <message>
        <source>Israel</source>
        <translation>以色列</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>意大利</translation>
    </message>
    <message>
        <source>Jamaica</source>
        <translation>牙买加</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
    <message>
        <source>Jordan</source>
        <translation>约旦</translation>
    </message>
    <message>
        <source>Kazakhstan</source>
        <translation>哈萨克斯坦</translation>
    </message>
    <message>
        <source>Kenya</source>
        <translation>肯尼亚</translation>
    </message>
    <message>
        <source>Kiribati</source>
        <translation>基里巴斯</translation>
    </message>
    <message>
        <source>Korea, North</source>
        <translation>朝鲜</translation>
    </message>
    <message>
        <source>Korea, South</source>
        <translation>韩国</translation>
    </message>
    <message>
        <source>Kuwait</source>
        <translation>科威特</translation>
    </message>
    <message>
        <source>Kyrgyzstan</source>
        <translation>吉尔吉斯斯坦</translation>
    </message>
    <message>
        <source>Laos</source>
        <translation>老挝</translation>
    </message>
    <message>
        <source>Latvia</source>
        <translation>拉脱维亚</translation>
    </message>
    <message>
        <source>Lebanon</source>
        <translation>黎巴嫩</translation>
    </message>
    <message>
        <source>Lesotho</source>
        <translation>莱索托</translation>
    </message>
    <message>
        <source>Liberia</source>
        <translation>利比里亚</translation>
    </message>
    <message>
        <source>Libya</source>
        <translation>利比亚</translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation>列支敦士登</translation>
    </message>
    <message>
        <source>Lithuania</source>
        <translation>立陶宛</translation>
    </message>
    <message>
        <source>Luxembourg</source>
        <translation>卢森堡</translation>
    </message>
    <message>
        <source>Macao</source>
        <translation>中国澳门</translation>
    </message>
    <message>
        <source>Macedonia</source>
        <translation>马其顿</translation>
    </message>
    <message>
        <source>Madagascar</source>
        <translation>马达加斯加</translation>
    </message>
    <message>
        <source>Malawi</source>
        <translation>马拉维</translation>
    </message>
    <message>
        <source>Malaysia</source>
        <translation>马来西亚</translation>
    </message>
    <message>
        <source>Maldives</source>
        <translation>马尔代夫</translation>
    </message>
    <message>
        <source>Mali</source>
        <translation>马里</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>马耳他</translation>
    </message>
    <message>
        <source>Marshall Islands</source>
        <translation>马绍尔群岛</translation>
    </message>
    <message>
        <source>Martinique</source>
        <translation>马提尼克</translation>
    </message>
    <message>
        <source>Mauritania</source>
        <translation>毛里塔尼亚</translation>
    </message>
    <message>
        <source>Mauritius</source>
        <translation>毛里求斯</translation>
    </message>
    <message>
        <source>Mayotte</source>
        <translation>马约特</translation>
    </message>
    <message>
        <source>Mexico</source>
        <translation>墨西哥</translation>
    </message>
    <message>
        <source>Micronesia, Federated States Of</source>
        <translation>密克罗尼西亚联邦</translation>
    </message>
    <message>
        <source>Moldova</source>
        <translation>摩尔多瓦</translation>
    </message>
    <message>
        <source>Monaco</source>
        <translation>摩纳哥</translation>
    </message>
    <message>
        <source>Mongolia</source>
        <translation>蒙古</translation>
    </message>
    <message>
        <source>Montenegro</source>
        <translation>黑山</translation>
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
        <translation>莫桑比克</translation>
    </message>
    <message>
        <source>Myanmar</source>
        <translation>缅甸</translation>
    </message>
    <message>
        <source>Namibia</source>
        <translation>纳米比亚</translation>
    </message>
    <message>
        <source>Nauru</source>
        <translation>瑙鲁</translation>
    </message>
    <message>
        <source>Nepal</source>
        <translation>尼泊尔</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>荷兰</translation>
    </message>
    <message>
        <source>Netherlands Antilles</source>
        <translation>荷属安的列斯</translation>
    </message>
    <message>
        <source>New Caledonia</source>
        <translation>新喀里多尼亚</translation>
    </message>
    <message>
        <source>New Zealand</source>
        <translation>新西兰</translation>
    </message>
    <message>
        <source>Nicaragua</source>
        <translation>尼加拉瓜</translation>
    </message>
    <message>
        <source>Niger</source>
        <translation>尼日尔</translation>
    </message>
    <message>
        <source>Nigeria</source>
        <translation>尼日利亚</translation>
    </message>
    <message>
        <source>Niue</source>
        <translation>纽埃</translation>
    </message>
    <message>
        <source>Norfolk Island</source>
        <translation>诺福克岛</translation>
    </message>
    <message>
        <source>Northern Mariana Islands</source>
        <translation>北马里亚纳群岛</translation>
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
        <translation>帕劳</translation>
    </message>
    <message>
        <source>Palestine</source>
        <translation>巴勒斯坦</translation>
    </message>
    <message>
        <source>Panama</source>
        <translation>巴拿马</translation>
    </message>
    <message>
        <source>Papua New Guinea</source>
        <translation>巴布亚新几内亚</translation>
    </message>
    <message>
        <source>Paraguay</source>
        <translation>巴拉圭</translation>
    </message>
    <message>
        <source>Peru</source>
        <translation>秘鲁</translation>
    </message>
    <message>
        <source>Philippines</source>
        <translation>菲律宾</translation>
    </message>
    <message>
        <source>Poland</source>
        <translation>波兰</translation>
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
        <translation>卡塔尔</translation>
    </message>
    <message>
        <source>Reunion</source>
        <translation>留尼汪</translation>
    </message>
    <message>
        <source>Romania</source>
        <translation>罗马尼亚</translation>
    </message>
    <message>
        <source>Russia</source>
        <translation>俄罗斯</translation>
    </message>
    <message>
        <source>Rwanda</source>
        <translation>卢旺达</translation>
    </message>
    <message>
        <source>Saint Helena</source>
        <translation>圣赫勒拿</translation>
    </message>
    <message>
        <source>Saint Kitts and Nevis</source>
        <translation>圣基茨和尼维斯</translation>
    </message>
    <message>
        <source>Saint Lucia</source>
        <translation>圣卢西亚</translation>
    </message>
    <message>
        <source>Saint Pierre and Miquelon</source>
        <translation>圣皮埃尔和密克隆</translation>
    </message>
    <message>
        <source>Saint Vincent and the Grenadines</source>
        <translation>圣文森特和格林纳丁斯</translation>
    </message>
    <message>
        <source>Samoa</source>
        <translation>萨摩亚</translation>
    </message>
    <message>
        <source>San Marino</source>
        <translation>圣马力诺</translation>
    </message>
    <message>
        <source>Sao Tomé and Príncipe</source>
        <translation>圣多美和普林西比</translation>
    </message>
    <message>
        <source>Saudi Arabia</source>
        <translation>沙特阿拉伯</translation>
    </message>
    <message>
        <source>Senegal</source>
        <translation>塞内加尔</translation>
    </message>
    <message>
        <source>Serbia</source>
        <translation>塞尔维亚</translation>
    </message>
    <message>
        <source>Seychelles</source>
        <translation>塞舌尔</translation>
    </message>
    <message>
        <source>Sierra Leone</source>
        <translation>塞拉利昂</translation>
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
        <translation>斯洛文尼亚</translation>
    </message>
    <message>
        <source>Solomon Islands</source>
        <translation>所罗门群岛</translation>
    </message>
    <message>
        <source>Somalia</source>
        <translation>索马里</translation>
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
        <translation>斯里兰卡</translation>
    </message>
    <message>
        <source>Sudan</source>
        <translation>苏丹</translation>
    </message>
    <message>
        <source>Suriname</source>
        <translation>苏里南</translation>
    </message>
    <message>
        <source>Svalbard</source>
        <translation>斯瓦尔巴</translation>
    </message>
    <message>
        <source>Swaziland</source>
        <translation>斯威士兰</translation>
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
        <translation>叙利亚</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <translation>中国台湾</translation>
    </message>
    <message>
        <source>Tajikistan</source>
        <translation>塔吉克斯坦</translation>
    </message>
    <message>
        <source>Tanzania</source>
        <translation>坦桑尼亚</translation>
    </message>
    <message>
        <source>Thailand</source>
        <translation>泰国</translation>
    </message>
    <message>
        <source>Togo</source>
        <translation>多哥</translation>
    </message>
    <message>
        <source>Tokelau</source>
        <translation>托克劳</translation>
    </message>
    <message>
        <source>Tonga</source>
        <translation>汤加</translation>
    </message>
    <message>
        <source>Trinidad and Tobago</source>
        <translation>特立尼达和多巴哥</translation>
    </message>
    <message>
        <source>Tunisia</source>
        <translation>突尼斯</translation>
    </message>
    <message>
        <source>Turkey</source>
        <translation>土耳其</translation>
    </message>
    <message>
        <source>Turkmenistan</source>
        <translation>土库曼斯坦</translation>
    </message>
    <message>
        <source>Turks and Caicos Islands</source>
        <translation>特克斯和凯科斯群岛</translation>
    </message>
    <message>
        <source>Tuvalu</source>
        <translation>图瓦卢</translation>
    </message>
    <message>
        <source>Uganda</source>
        <translation>乌干达</translation>
    </message>
    <message>
        <source>Ukraine</source>
        <translation>乌克兰</translation>
    </message>
    <message>
        <source>United Arab Emirates</source>
        <translation>阿拉伯联合酋长国</translation>
    </message>
    <message>
        <source>United Kingdom</source>
        <translation>英国</translation>
    </message>
    <message>
        <source>United States</source>
        <translation>美国</translation>
    </message>
    <message>
        <source>Uruguay</source>
        <translation>乌拉圭</translation>
    </message>
    <message>
        <source>Uzbekistan</source>
        <translation>乌兹别克斯坦</translation>
    </message>
    <message>
        <source>Vanuatu</source>
        <translation>瓦努阿图</translation>
    </message>
    <message>
        <source>Vatican City</source>
        <translation>梵蒂冈</translation>
    </message>
    <message>
        <source>Venezuela</source>
        <translation>委内瑞拉</translation>
    </message>
    <message>
        <source>Vietnam</source>
        <translation>越南</translation>
    </message>
    <message>
        <source>Virgin Islands, British</source>
        <translation>英属维尔京群岛</translation>
    </message>
    <message>
        <source>Virgin Islands, United States</source>
        <translation>美属维尔京群岛</translation>
    </message>
    <message>
        <source>Wallis and Futuna</source>
        <translation>瓦利斯和富图纳</translation>
    </message>
    <message>
        <source>Yemen</source>
        <translation>也门</translation>
    </message>
    <message>
        <source>Zambia</source>
        <translation>赞比亚</translation>
    </message>
    <message>
        <source>Zimbabwe</source>
        <translation>津巴布韦</translation>
    </message>
</context>
<context>
    <name>DialMgr</name>
    <message>
        <source>Step I : Select the country/region</source>
        <translation>第一步：选择国家/地区</translation>
    </message>
    <message>
        <source>Step II : Enter the phone number</source>
        <translation>第二步：输入电话号码</translation>
    </message>
    <message>
        <source>For example:</source>
        <translation>例如：</translation>
    </message>
    <message>
        <source>Show/Hide call rule details</source>
        <translation>显示/隐藏拨号规则</translation>
    </message>
    <message>
        <source>Enter the phone number in accordance with the sample</source>
        <translation>请按示例输入电话号码</translation>
    </message>
    <message>
        <source>Call this number</source>
        <translation>拨打此号码</translation>
    </message>
    <message>
        <source>Open phone book</source>
        <translation>打开电话簿</translation>
    </message>
    <message>
        <source>View History</source>
        <translation>查看通话记录</translation>
    </message>
    <message>
        <source>Phone number can not be empty, please check your input.</source>
        <translation>电话号码不能为空，请检查您的输入。</translation>
    </message>
    <message>
        <source>The number you entered is too short. Please correct the number.</source>
        <translation>您输入的号码太短，请更正号码。</translation>
    </message>
    <message>
        <source>The number you entered is invalid. Please correct the number and try again.</source>
        <translation>您输入的号码无效，请更正后重试。</translation>
    </message>
</context>
<context>
    <name>EditArea</name>
    <message>
        <source>Swap page format</source>
        <translation>切换页面格式</translation>
    </message>
    <message>
        <source>Fit to Window</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <source>Zoom in CTRL++</source>
        <translation>放大 CTRL++</translation>
    </message>
    <message>
        <source>Zoom out CTRL+-</source>
        <translation>缩小 CTRL+-</translation>
    </message>
</context>
<context>
    <name>EmbedTipWidget</name>
    <message>
        <source>The contact is offline, your message will be saved as offline message.</source>
        <translation>对方不在线，您的消息将作为离线消息保存。</translation>
    </message>
    <message>
        <source>The contact is busy now. Maybe he/she will not reply immediately.</source>
        <translation>对方正忙，可能无法立即回复。</translation>
    </message>
    <message>
        <source>The contact is not beside the computer. Maybe he/she will not reply immediately.</source>
        <translation>对方不在电脑旁，可能无法立即回复。</translation>
    </message>
</context>
<context>
    <name>FadeInWidget</name>
    <message>
        <source>  View  </source>
        <translation>  查看  </translation>
    </message>
</context>
<context>
    <name>HeadPortrait</name>
    <message>
        <source>Select head portrait</source>
        <translation>选择头像</translation>
    </message>
    <message>
        <source>Choose your favorite portrait and click Save button</source>
        <translation>选择您喜欢的头像，然后点击“保存”按钮</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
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
        <translation>时长</translation>
    </message>
</context>
<context>
    <name>HistoryManager</name>
    <message>
        <source>Event History</source>
        <translation>事件记录</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>日期和时间</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>时长</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Enter keyword here</source>
        <translation>在此输入关键字</translation>
    </message>
</context>
<context>
    <name>HistoryManagerTreeWidget</name>
    <message>
        <source>Start Chat</source>
        <translation>开始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>开始通话</translation>
    </message>
    <message>
        <source>Delete This Record</source>
        <translation>删除此记录</translation>
    </message>
    <message>
        <source>Clear All Records</source>
        <translation>清空所有记录</translation>
    </message>
    <message>
        <source>Option...</source>
        <translation>选项...</translation>
    </message>
    <message>
        <source>View Profile</source>
        <translation>查看资料</translation>
    </message>
    <message>
        <source>Do you want to clear all records? (Attention : Unrecoverable)</source>
        <translation>确定要清空所有记录吗？（注意：清空后无法恢复）</translation>
    </message>
    <message>
        <source>Sorry, you can not chat with phone.</source>
        <translation>抱歉，无法与电话用户聊天。</translation>
    </message>
    <message>
        <source>Sorry, you can not view profile of a phone user.</source>
        <translation>抱歉，无法查看电话用户的资料。</translation>
    </message>
</context>
<context>
    <name>HistoryMgr</name>
    <message>
        <source>No records yet</source>
        <translation>暂无记录</translation>
    </message>
    <message>
        <source>Enter keywords here</source>
        <translation>在此输入关键字</translation>
    </message>
    <message>
        <source>Enter keywords here to search record</source>
        <translation>在此输入关键字查找记录</translation>
    </message>
</context>
<context>
    <name>HistoryTreeWidget</name>
    <message>
        <source>Start Chat</source>
        <translation>开始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>开始通话</translation>
    </message>
    <message>
        <source>Delete This Record</source>
        <translation>删除此记录</translation>
    </message>
    <message>
        <source>Clear All Records</source>
        <translation>清空所有记录</translation>
    </message>
    <message>
        <source>Option...</source>
        <translation>选项...</translation>
    </message>
    <message>
        <source>History Manager</source>
        <translation>历史记录管理器</translation>
    </message>
    <message>
        <source>Do you want to clear all records? (Attention : Unrecoverable)</source>
        <translation>确定要清空所有记录吗？（注意：清空后无法恢复）</translation>
    </message>
    <message>
        <source>Sorry, you can not chat with phone.</source>
        <translation>抱歉，无法与电话用户聊天。</translation>
    </message>
</context>
<context>
    <name>HotkeyLineEdit</name>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
</context>
<context>
    <name>InfoEditor</name>
    <message>
        <source>Add Phone Number</source>
        <translation>添加电话号码</translation>
    </message>
    <message>
        <source>Add new phone into your phone book. Input the nickname and the number, and then click Add.</source>
        <translation>将新电话添加到您的电话簿。请输入昵称和号码，然后单击“添加”按钮。</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
</context>
<context>
    <name>InvitationWidget</name>
    <message>
        <source>Start a Conference Call</source>
        <translation>发起电话会议</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>还原</translation>
    </message>
    <message>
        <source>Prepare your conference participants list and click Start Button to start a conference call.</source>
        <translation>请准备好会议参与者名单，然后单击“开始”按钮发起电话会议。</translation>
    </message>
    <message>
        <source>Choose contacts</source>
        <translation>选择联系人</translation>
    </message>
    <message>
        <source>Conference participants (max. 3)</source>
        <translation>会议参与者（最多 3 人）</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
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
        <translation type="vanished">账号：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="vanished">密码：</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation type="vanished">网络设置</translation>
    </message>
    <message>
        <source>Signing in...</source>
        <translation type="vanished">正在登录...</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐身</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>离开</translation>
    </message>
    <message>
        <source>New User</source>
        <translation>新用户</translation>
    </message>
    <message>
        <source>Delete all my information from local config files?</source>
        <translation>确定要从本地配置文件中删除我的全部信息吗？</translation>
    </message>
    <message>
        <source>Username is wrong, please check your input.</source>
        <translation>用户名错误，请检查您的输入。</translation>
    </message>
    <message>
        <source>Password is wrong, please check your input.</source>
        <translation>密码错误，请检查您的输入。</translation>
    </message>
    <message>
        <source>Unexpected error, please contact your network administrator.</source>
        <translation>发生意外错误，请与网络管理员联系。</translation>
    </message>
    <message>
        <source>Sorry, you have retried six times. Your account will be banned in ten minutes. We are very sorry for the inconvenience.</source>
        <translation>抱歉，您已重试六次，您的账号将被禁止登录十分钟。给您带来不便，我们深表歉意。</translation>
    </message>
    <message>
        <source>Network connection has disconnected abnormally. Retry interval</source>
        <translation>网络连接异常断开。重试间隔</translation>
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
        <translation>OXU 账号</translation>
    </message>
    <message>
        <source>Enter your username here</source>
        <translation>在此输入您的用户名</translation>
    </message>
    <message>
        <source>Register a new account</source>
        <translation>注册新账号</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>注册</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Enter your password here</source>
        <translation>在此输入您的密码</translation>
    </message>
    <message>
        <source>Get forgotten password</source>
        <translation>找回密码</translation>
    </message>
    <message>
        <source>Click to login now</source>
        <translation>单击立即登录</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Cancel retry action</source>
        <translation>取消重试</translation>
    </message>
    <message>
        <source>Change login state</source>
        <translation>更改登录状态</translation>
    </message>
    <message>
        <source>Remember my password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>Auto Login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>Auto Login in next time</source>
        <translation>下次自动登录</translation>
    </message>
    <message>
        <source>Delete my information</source>
        <translation>删除我的信息</translation>
    </message>
    <message>
        <source>Delete my information from local config files</source>
        <translation>从本地配置文件中删除我的信息</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Click here to open Settings Dialog</source>
        <translation>单击此处打开设置对话框</translation>
    </message>
    <message>
        <source>Loading OXU</source>
        <translation>正在加载 OXU</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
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
        <translation>OXU，离线</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>还原</translation>
    </message>
    <message>
        <source>  No balance info  </source>
        <translation>  暂无余额信息  </translation>
    </message>
    <message>
        <source>Balance : </source>
        <translation>余额：</translation>
    </message>
    <message>
        <source>Would you like to quit OXU?</source>
        <translation>确定要退出 OXU 吗？</translation>
    </message>
    <message>
        <source>Sorry, your account balance is not enough.</source>
        <translation>抱歉，您的账户余额不足。</translation>
    </message>
    <message>
        <source>Sorry, there is no balance info of your account.</source>
        <translation>抱歉，暂无您账户的余额信息。</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OXU is still running, you can get the exit option by right click the system icon,click message to stop showing this tip next time.</source>
        <translation>OXU 仍在运行，右键单击系统托盘图标可找到退出选项；单击此消息，下次不再显示此提示。</translation>
    </message>
    <message>
        <source>Online</source>
        <translation type="vanished">在线</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="vanished">隐身</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation type="vanished">忙碌</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation type="vanished">离开</translation>
    </message>
    <message>
        <source>Check update failed, the current version of your OXU may be outdated.</source>
        <translation>检查更新失败，您当前的 OXU 版本可能已过时。</translation>
    </message>
    <message>
        <source>Change Status</source>
        <translation type="vanished">更改状态</translation>
    </message>
    <message>
        <source>Modify profile</source>
        <translation>修改个人资料</translation>
    </message>
    <message>
        <source>Click here to view details</source>
        <translation>点击此处查看详情</translation>
    </message>
    <message>
        <source>Switch to Contact List Page</source>
        <translation>切换到联系人页面</translation>
    </message>
    <message>
        <source>Switch to Dial Panel Page</source>
        <translation>切换到拨号页面</translation>
    </message>
    <message>
        <source>Switch to History Page</source>
        <translation>切换到历史记录页面</translation>
    </message>
    <message>
        <source>Switch to Personal Control Panel</source>
        <translation>切换到个人控制面板</translation>
    </message>
    <message>
        <source>Switch to Calling Page</source>
        <translation>切换到通话页面</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="vanished">文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation type="vanished">工具(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="vanished">帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Modify Profile...</source>
        <translation type="vanished">修改个人资料...</translation>
    </message>
    <message>
        <source>Modify Password...</source>
        <translation type="vanished">修改密码...</translation>
    </message>
    <message>
        <source>Chinese Simplified</source>
        <translation type="vanished">简体中文</translation>
    </message>
    <message>
        <source>Chinese Traditional</source>
        <translation type="vanished">繁体中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation type="vanished">English</translation>
    </message>
    <message>
        <source>Change Language</source>
        <translation type="vanished">切换语言</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation type="vanished">选项...</translation>
    </message>
    <message>
        <source>About OXU</source>
        <translation type="vanished">关于 OXU</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation type="vanished">检查更新</translation>
    </message>
    <message>
        <source>&amp;Show OXU</source>
        <translation type="vanished">显示 OXU(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Logout</source>
        <translation type="vanished">注销(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="vanished">退出(&amp;Q)</translation>
    </message>
    <message>
        <source>Network Settings...</source>
        <translation type="vanished">网络设置...</translation>
    </message>
    <message>
        <source>Attention : There are some critical update packages on the download progress, OXU will exit and the update program will start OXU after updating done.</source>
        <translation>注意：有重要的更新包正在下载，OXU 将退出，更新程序会在更新完成后重新启动 OXU。</translation>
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
        <translation>更改状态</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐身</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>离开</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>工具(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Modify Profile...</source>
        <translation>修改个人资料...</translation>
    </message>
    <message>
        <source>Modify Password...</source>
        <translation>修改密码...</translation>
    </message>
    <message>
        <source>Chinese Simplified</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>Chinese Traditional</source>
        <translation>繁体中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Change Language</source>
        <translation>切换语言</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>选项...</translation>
    </message>
    <message>
        <source>About OXU</source>
        <translation>关于 OXU</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>&amp;Show OXU</source>
        <translation>显示 OXU(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Logout</source>
        <translation>注销(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>Network Settings...</source>
        <translation>网络设置...</translation>
    </message>
</context>
<context>
    <name>MessageWindow</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>还原</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>关闭</translation>
    </message>
    <message>
        <source>Please choose forward type (1-Auto, 2-Manual).</source>
        <translation>请选择转接方式（1-自动，2-手动）。</translation>
    </message>
    <message>
        <source>Please input forward password.</source>
        <translation>请输入转接密码。</translation>
    </message>
    <message>
        <source>Please input phone number you want to call.</source>
        <translation>请输入您要拨打的电话号码。</translation>
    </message>
</context>
<context>
    <name>ModifyGroupWidget</name>
    <message>
        <source>Rename Group</source>
        <translation>重命名分组</translation>
    </message>
    <message>
        <source>Please input the new name of the group.</source>
        <translation>请输入分组的新名称。</translation>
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
        <translation>在编辑框中输入分组的新名称，然后单击“修改”按钮。</translation>
    </message>
</context>
<context>
    <name>ModifyPhoneDialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Show/Hide call rule details</source>
        <translation>显示/隐藏拨号规则</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>国家/地区</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>The number can not be empty. Please correct your input and try again.</source>
        <translation>号码不能为空，请更正您的输入后重试。</translation>
    </message>
    <message>
        <source>The number is invalid. Please correct your input and try again.</source>
        <translation>号码无效，请更正您的输入后重试。</translation>
    </message>
</context>
<context>
    <name>ModifyPhoneEdit</name>
    <message>
        <source>Modify Phone Number</source>
        <translation>修改电话号码</translation>
    </message>
    <message>
        <source>Modify the information of the contact in your phone book.</source>
        <translation>修改电话簿中联系人的信息。</translation>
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
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>扬声器</translation>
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
        <translation>E-Box 呼入设置(PSTN-PC-PC)</translation>
    </message>
    <message>
        <source>E-Box Out Settings(PC-PC-PSTN)</source>
        <translation>E-Box 呼出设置(PC-PC-PSTN)</translation>
    </message>
    <message>
        <source>Auto pick up calls</source>
        <translation>自动接听来电</translation>
    </message>
    <message>
        <source>Need password</source>
        <translation>需要密码</translation>
    </message>
    <message>
        <source>Allow auto forward</source>
        <translation>允许自动转接</translation>
    </message>
    <message>
        <source>Allow manual forward</source>
        <translation>允许手动转接</translation>
    </message>
    <message>
        <source>Ring duration</source>
        <translation>振铃时长</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>确认新密码</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Modify your forwarding password</source>
        <translation>修改您的转接密码</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Clear your input</source>
        <translation>清空您的输入</translation>
    </message>
    <message>
        <source>E-Box Manual Control</source>
        <translation>E-Box 手动控制</translation>
    </message>
    <message>
        <source>Stop Server</source>
        <translation>停止服务</translation>
    </message>
    <message>
        <source>Stop E-Box Server</source>
        <translation>停止 E-Box 服务</translation>
    </message>
    <message>
        <source>Restart Server</source>
        <translation>重启服务</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>服务</translation>
    </message>
    <message>
        <source>Start E-Box Service</source>
        <translation>开通 E-Box 服务</translation>
    </message>
    <message>
        <source>Apply Now!</source>
        <translation>立即申请!</translation>
    </message>
    <message>
        <source>Start E-Box service</source>
        <translation>开通 E-Box 服务</translation>
    </message>
    <message>
        <source>Password can not be empty, please check your input.</source>
        <translation>密码不能为空，请检查您的输入。</translation>
    </message>
    <message>
        <source>Password does not match, please check your input.</source>
        <translation>两次输入的密码不一致，请检查您的输入。</translation>
    </message>
    <message>
        <source>Update password  OK!</source>
        <translation>密码修改成功！</translation>
    </message>
    <message>
        <source>The password can not contain &quot;$&quot;, please check your input.</source>
        <translation>密码不能包含&quot;$&quot;，请检查您的输入。</translation>
    </message>
    <message>
        <source>Server has stopped, the functions of E-Box will be not available.</source>
        <translation>服务已停止，E-Box 的功能将不可用。</translation>
    </message>
    <message>
        <source>Server has restarted, enjoy E-Box services.</source>
        <translation>服务已重新启动，请享用 E-Box 服务。</translation>
    </message>
</context>
<context>
    <name>PageGeneral</name>
    <message>
        <source>General Settings</source>
        <translation>常规设置</translation>
    </message>
    <message>
        <source>Set program language to</source>
        <translation>设置程序语言为</translation>
    </message>
    <message>
        <source>Start program at system startup</source>
        <translation>开机时自动启动程序</translation>
    </message>
    <message>
        <source>Double-click a contact</source>
        <translation>双击联系人时</translation>
    </message>
    <message>
        <source>Start a chat</source>
        <translation>开始聊天</translation>
    </message>
    <message>
        <source>Start a call</source>
        <translation>开始通话</translation>
    </message>
    <message>
        <source>Display mode of contacts list</source>
        <translation>联系人列表显示方式</translation>
    </message>
    <message>
        <source>Only nickname</source>
        <translation>仅显示昵称</translation>
    </message>
    <message>
        <source>Only username</source>
        <translation>仅显示用户名</translation>
    </message>
    <message>
        <source>Nickname + Username</source>
        <translation>昵称 + 用户名</translation>
    </message>
    <message>
        <source>Play music in the login process</source>
        <translation>登录过程中播放音乐</translation>
    </message>
    <message>
        <source>Choose Font</source>
        <translation>选择字体</translation>
    </message>
</context>
<context>
    <name>PageHotkeys</name>
    <message>
        <source>Read message</source>
        <translation>读取消息</translation>
    </message>
    <message>
        <source>Send message</source>
        <translation>发送消息</translation>
    </message>
    <message>
        <source>Default hotkey</source>
        <translation>默认热键</translation>
    </message>
    <message>
        <source>Custom hotkey</source>
        <translation>自定义热键</translation>
    </message>
    <message>
        <source>Ctrl+Enter to Send</source>
        <translation>按 Ctrl+Enter 发送</translation>
    </message>
    <message>
        <source>Enter to Send</source>
        <translation>按 Enter 发送</translation>
    </message>
</context>
<context>
    <name>PageNetwork</name>
    <message>
        <source>Network Settings</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Server Address</source>
        <translation>服务器地址</translation>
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
        <translation>所有人可见</translation>
    </message>
    <message>
        <source>Visible to friends</source>
        <translation>仅好友可见</translation>
    </message>
    <message>
        <source>Invisible to all</source>
        <translation>所有人不可见</translation>
    </message>
    <message>
        <source>Required items</source>
        <translation>必填项</translation>
    </message>
    <message>
        <source>Base profile</source>
        <translation>基本资料</translation>
    </message>
    <message>
        <source>Advanced profile</source>
        <translation>详细资料</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>年龄</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>国家/地区</translation>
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
        <translation>可见范围</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>电话</translation>
    </message>
    <message>
        <source>Cell Phone</source>
        <translation>手机</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>个人主页</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>电子邮件</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>个人简介</translation>
    </message>
    <message>
        <source>Choose your picture</source>
        <translation>选择您的头像</translation>
    </message>
    <message>
        <source>Click to choose your picture</source>
        <translation>点击选择您的头像</translation>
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
        <translation>昵称不能为空！</translation>
    </message>
    <message>
        <source>Invalid E-Mail</source>
        <translation>电子邮件地址无效</translation>
    </message>
    <message>
        <source>Profile has been updated successfully.</source>
        <translation>个人资料已成功更新。</translation>
    </message>
    <message>
        <source>Sorry, profile has been updated failed. Please check your network state.</source>
        <translation>抱歉，个人资料更新失败。请检查您的网络状态。</translation>
    </message>
    <message>
        <source>Sorry, the profile is too long to be sent. Please shorten the phone numbers.</source>
        <translation>抱歉，个人资料太长，无法发送。请缩短电话号码。</translation>
    </message>
</context>
<context>
    <name>PagePrivacy</name>
    <message>
        <source>Set Privacy</source>
        <translation>隐私设置</translation>
    </message>
    <message>
        <source>Agree All</source>
        <translation>允许任何人加我为好友</translation>
    </message>
    <message>
        <source>Agree via Verify</source>
        <translation>需要验证才能加我为好友</translation>
    </message>
    <message>
        <source>Reject All</source>
        <translation>拒绝任何人加我为好友</translation>
    </message>
    <message>
        <source>Reject Chat with strangers</source>
        <translation>拒绝与陌生人聊天</translation>
    </message>
    <message>
        <source>Reject Call with strangers</source>
        <translation>拒绝陌生人的呼叫</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Privacy has been modified successfully.</source>
        <translation>隐私设置已成功修改。</translation>
    </message>
    <message>
        <source>Sorry, privacy has been modified failed. Please check your network state and try again.</source>
        <translation>抱歉，隐私设置修改失败。请检查您的网络状态后重试。</translation>
    </message>
</context>
<context>
    <name>PageSecurity</name>
    <message>
        <source>Note:Please provide a password contains at least 6 digits and at most 9 digits.</source>
        <translation>注意：密码须为 6 到 9 位数字。</translation>
    </message>
    <message>
        <source>Modify Password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>Old Password</source>
        <translation>旧密码</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>确认新密码</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Old password is empty!</source>
        <translation>旧密码不能为空！</translation>
    </message>
    <message>
        <source>New password is empty!</source>
        <translation>新密码不能为空！</translation>
    </message>
    <message>
        <source>New password does not match</source>
        <translation>两次输入的新密码不一致</translation>
    </message>
    <message>
        <source>Password has been modified successfully.</source>
        <translation>密码已成功修改。</translation>
    </message>
    <message>
        <source>Sorry, password has been modified failed. Please check your network state and try again.</source>
        <translation>抱歉，密码修改失败。请检查您的网络状态后重试。</translation>
    </message>
    <message>
        <source>Sorry, old password is wrong. Please check your input and try again.</source>
        <translation>抱歉，旧密码错误。请检查输入后重试。</translation>
    </message>
    <message>
        <source>Sorry, the new password must be made up of 6 to 9 digits</source>
        <translation>抱歉，新密码必须由 6 到 9 位数字组成</translation>
    </message>
</context>
<context>
    <name>PageVoIP</name>
    <message>
        <source>VoIP Server</source>
        <translation>VoIP 服务器</translation>
    </message>
    <message>
        <source>Server Address</source>
        <translation>服务器地址</translation>
    </message>
    <message>
        <source>Other Settings</source>
        <translation>其他设置</translation>
    </message>
    <message>
        <source>Show number</source>
        <translation>显示号码</translation>
    </message>
</context>
<context>
    <name>ParticipantInfoWidget</name>
    <message>
        <source>Idle</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>离开</translation>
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
        <translation>电话号码</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>国家/地区</translation>
    </message>
    <message>
        <source>The number you entered is invalid. Please correct the number.</source>
        <translation>您输入的号码无效，请更正号码。</translation>
    </message>
    <message>
        <source>The number you entered is too short. Please correct the number.</source>
        <translation>您输入的号码太短，请更正号码。</translation>
    </message>
    <message>
        <source>Sorry, the phone number has been existed!</source>
        <translation>抱歉，该电话号码已存在！</translation>
    </message>
    <message>
        <source>Sorry, the phone name contains illegal characters. Please correct the name.</source>
        <translation>抱歉，名称中含有非法字符，请更正名称。</translation>
    </message>
</context>
<context>
    <name>Phonebook</name>
    <message>
        <source>Phone Book</source>
        <translation>电话簿</translation>
    </message>
    <message>
        <source>Total count of contacts is</source>
        <translation>联系人总数：</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>从电话簿删除</translation>
    </message>
    <message>
        <source>from phone book?</source>
        <translation>吗？</translation>
    </message>
    <message>
        <source>Please choose an item from phone book, if no any items, please add first.</source>
        <translation>请先在电话簿中选择一项；如果没有任何条目，请先添加。</translation>
    </message>
    <message>
        <source>Phone Index</source>
        <translation>电话索引</translation>
    </message>
    <message>
        <source>Phone Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Country Code</source>
        <translation>国家代码</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>电话号码</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>代码</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Enter keyword to search the information of phone</source>
        <translation>输入关键字搜索电话信息</translation>
    </message>
    <message>
        <source>Add new phone into phone book</source>
        <translation>添加新电话到电话簿</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Delete certain phone from phone book</source>
        <translation>从电话簿删除所选电话</translation>
    </message>
    <message>
        <source>Refresh the information of phone book</source>
        <translation>刷新电话簿信息</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>呼叫</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>PictureBkWndModel</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>还原</translation>
    </message>
</context>
<context>
    <name>PopupWidget</name>
    <message>
        <source>System Broadcast</source>
        <translation>系统广播</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ProfileWnd</name>
    <message>
        <source>Profile</source>
        <translation>个人资料</translation>
    </message>
    <message>
        <source>Personal</source>
        <translation type="vanished">个人信息</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>隐私</translation>
    </message>
</context>
<context>
    <name>RecentContactList</name>
    <message>
        <source>Start Chat</source>
        <translation>开始聊天</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>开始通话</translation>
    </message>
    <message>
        <source>Call This Contact</source>
        <translation>呼叫此联系人</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Fixed Phone</source>
        <translation>呼叫此联系人的固定电话</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Cellphone</source>
        <translation>呼叫此联系人的手机</translation>
    </message>
    <message>
        <source>Open Phone book</source>
        <translation>打开电话簿</translation>
    </message>
    <message>
        <source>View Chat Record</source>
        <translation>查看聊天记录</translation>
    </message>
    <message>
        <source>Remove This Record</source>
        <translation>移除此记录</translation>
    </message>
    <message>
        <source>Clear Recent Contact List</source>
        <translation>清空最近联系人列表</translation>
    </message>
    <message>
        <source>View This Contact&apos;s Profile</source>
        <translation>查看此联系人的资料</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>抱歉，由于对方的隐私设置，您无法通过此方式呼叫对方。</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>抱歉，该联系人没有设置电话信息，是否查看电话簿？</translation>
    </message>
</context>
<context>
    <name>RecordDetailTipWidget</name>
    <message>
        <source>Sender</source>
        <translation>发送者</translation>
    </message>
    <message>
        <source>Receiver</source>
        <translation>接收者</translation>
    </message>
    <message>
        <source>Message Time</source>
        <translation>消息时间</translation>
    </message>
</context>
<context>
    <name>SessionHall</name>
    <message>
        <source>Add more people to this call</source>
        <translation>邀请更多人加入本次通话</translation>
    </message>
    <message>
        <source>Create a group chat with all conference members</source>
        <translation>与所有会议成员创建群聊</translation>
    </message>
    <message>
        <source>Show/Hide audio control panel</source>
        <translation>显示/隐藏音频控制面板</translation>
    </message>
    <message>
        <source>Mic mute</source>
        <translation>麦克风静音</translation>
    </message>
    <message>
        <source>Speaker mute</source>
        <translation>扬声器静音</translation>
    </message>
    <message>
        <source>Call Duration  </source>
        <translation>通话时长  </translation>
    </message>
    <message>
        <source>1. To improve the quality of your calls, we recommend that you use the headset call. &lt;br&gt;2. If the call does not clear due to the poor network conditions, we recommend that you use the &lt;a href=&quot;%1&quot;&gt;Website Call-back&lt;/a&gt; or &lt;a href=&quot;%2&quot;&gt;Telephone Call-back&lt;/a&gt; function.</source>
        <translation>1. 为提高通话质量，建议您使用耳机通话。&lt;br&gt;2. 如因网络状况不佳而通话不清晰，建议您使用&lt;a href=&quot;%1&quot;&gt;网站回拨&lt;/a&gt;或&lt;a href=&quot;%2&quot;&gt;电话回拨&lt;/a&gt;功能。</translation>
    </message>
</context>
<context>
    <name>SessionMgr</name>
    <message>
        <source>The call could not be connected: its voice connection failed. Please check your network state and try again.</source>
        <translation>无法接通通话：语音连接失败。请检查您的网络状态后重试。</translation>
    </message>
    <message>
        <source>A call is already in progress.</source>
        <translation type="vanished">已有通话正在进行。</translation>
    </message>
    <message>
        <source>You can not start a call before you log in.</source>
        <translation type="vanished">登录后才能发起通话。</translation>
    </message>
    <message>
        <source>In a call with %1</source>
        <translation type="vanished">正在与 %1 通话</translation>
    </message>
    <message>
        <source>No call in progress</source>
        <translation type="vanished">当前没有通话</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation type="vanished">挂断</translation>
    </message>
    <message>
        <source>Query user information failed. Please check your network state.</source>
        <translation>查询用户信息失败。请检查您的网络状态。</translation>
    </message>
    <message>
        <source>External Phone</source>
        <translation>外线电话</translation>
    </message>
    <message>
        <source>The user who you are calling is busy. Please try again later.</source>
        <translation>您呼叫的用户正忙，请稍后再试。</translation>
    </message>
    <message>
        <source>Sorry, the user you are calling is offline</source>
        <translation>抱歉，您呼叫的用户不在线</translation>
    </message>
    <message>
        <source>You have </source>
        <translation>您有 </translation>
    </message>
    <message>
        <source> missed call.</source>
        <translation> 个未接来电。</translation>
    </message>
    <message>
        <source>You are already in a audio session. You have to leave the session before to start a new call.</source>
        <translation>您已在语音会话中。请先离开当前会话，再发起新的呼叫。</translation>
    </message>
</context>
<context>
    <name>SessionParticipant</name>
    <message>
        <source>Connecting. . .</source>
        <translation>正在连接. . .</translation>
    </message>
    <message>
        <source>Ringing. . .</source>
        <translation>正在振铃. . .</translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation>已接受邀请</translation>
    </message>
    <message>
        <source>Join Session Successfully</source>
        <translation>已成功加入会话</translation>
    </message>
    <message>
        <source>Call in Progress</source>
        <translation>通话中</translation>
    </message>
    <message>
        <source>Call Ended</source>
        <translation>通话已结束</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>来电</translation>
    </message>
    <message>
        <source>Start forwarding...</source>
        <translation>开始转接...</translation>
    </message>
    <message>
        <source>Chat with this contact</source>
        <translation>与此联系人聊天</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation>挂断</translation>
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
        <translation>保存它们的磁盘已满</translation>
    </message>
    <message>
        <source>the disk that holds them can only be read</source>
        <translation>保存它们的磁盘只能读取</translation>
    </message>
    <message>
        <source>their folder cannot be written</source>
        <translation>无法写入它们所在的文件夹</translation>
    </message>
    <message>
        <source>the disk refused them (%1)</source>
        <translation>磁盘拒绝了写入（%1）</translation>
    </message>
    <message>
        <source>The settings cannot be saved: %1. Your changes are in use while OXU runs and are saved as soon as the disk takes them; if OXU ends before then, they are lost.</source>
        <translation>设置无法保存：%1。您的更改在 OXU 运行期间仍然有效，并会在磁盘可以写入时立即保存；如果 OXU 在此之前退出，这些更改将会丢失。</translation>
    </message>
</context>
<context>
    <name>SettingsWnd</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>E-Box</source>
        <translation>E-Box</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>IP Call</source>
        <translation type="vanished">IP 电话</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation type="vanished">热键</translation>
    </message>
    <message>
        <source>General Settings : Set up all the basics you need to use OXU</source>
        <translation>常规设置：设置使用 OXU 所需的各项基本选项</translation>
    </message>
    <message>
        <source>Network Settings : Set up network settings</source>
        <translation>网络设置：设置网络选项</translation>
    </message>
    <message>
        <source>Audio Settings : Set up sound on your computer</source>
        <translation>音频设置：设置计算机上的声音</translation>
    </message>
    <message>
        <source>VoIP Settings : Set up VoIP Settings</source>
        <translation>IP 电话设置：设置 IP 电话选项</translation>
    </message>
    <message>
        <source>EBox Settings : Set up E-Box Settings</source>
        <translation>E-Box 设置：设置 E-Box 选项</translation>
    </message>
    <message>
        <source>VoIP</source>
        <translation>IP 电话</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>热键</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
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
        <translation>未找到声音设备：通话没有声音。请启动声音服务（PulseAudio 或 PipeWire），或连接麦克风和扬声器。</translation>
    </message>
    <message>
        <source>No microphone was found: in calls the other side hears nothing. Connect a microphone or make one available in the sound server (PulseAudio or PipeWire).</source>
        <translation>未找到麦克风：通话中对方听不到您的声音。请连接麦克风，或在声音服务（PulseAudio 或 PipeWire）中启用一个麦克风。</translation>
    </message>
    <message>
        <source>No speaker was found: calls and rings cannot be heard. Connect a speaker or make one available in the sound server (PulseAudio or PipeWire).</source>
        <translation>未找到扬声器：通话和铃声都听不到。请连接扬声器，或在声音服务（PulseAudio 或 PipeWire）中启用一个扬声器。</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>No update server is set (&quot;webhost&quot; in [UpdateServer] of %1).</source>
        <translation>未设置升级服务器（%1 中 [UpdateServer] 的 &quot;webhost&quot;）。</translation>
    </message>
    <message>
        <source>The update cannot be checked: %1 cannot be written (%2).</source>
        <translation>无法检查升级：%1 无法写入（%2）。</translation>
    </message>
    <message>
        <source>The update server answered with HTTP status %1.</source>
        <translation>升级服务器返回了 HTTP 状态 %1。</translation>
    </message>
    <message>
        <source>%1 cannot be written.</source>
        <translation>%1 无法写入。</translation>
    </message>
    <message>
        <source>The update server&apos;s answer is not an update recipe.</source>
        <translation>升级服务器的回答不是升级清单。</translation>
    </message>
    <message>
        <source>The update server did not send the recipe within %1 seconds.</source>
        <translation>升级服务器未在 %1 秒内发来升级清单。</translation>
    </message>
</context>
<context>
    <name>VisualValidation</name>
    <message>
        <source>Verification</source>
        <translation>验证</translation>
    </message>
    <message>
        <source>Please input the following verification code without case-sensitive.</source>
        <translation>请输入下图中的验证码（不区分大小写）。</translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>Verification code input error!</source>
        <translation>验证码输入错误！</translation>
    </message>
    <message>
        <source>Do not know, switch a picture</source>
        <translation>看不清，换一张</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>预付费卡验证完毕...</translation>
    </message>
    <message>
        <source>Phone number is empty. Call out failed.</source>
        <translation>电话号码为空，呼叫失败。</translation>
    </message>
    <message>
        <source>Card number is empty. Call out failed.</source>
        <translation>卡号为空，呼叫失败。</translation>
    </message>
    <message>
        <source>Password is empty, Call out failed.</source>
        <translation>密码为空，呼叫失败。</translation>
    </message>
    <message>
        <source>Query information of pre-pay card failed.</source>
        <translation>查询预付费卡信息失败。</translation>
    </message>
    <message>
        <source>Pre-pay card has been locked. Call out failed.</source>
        <translation>预付费卡已被锁定，呼叫失败。</translation>
    </message>
    <message>
        <source>Pre-pay card does not exist.</source>
        <translation>预付费卡不存在。</translation>
    </message>
    <message>
        <source>Password of pre-pay card is wrong.</source>
        <translation>预付费卡密码错误。</translation>
    </message>
    <message>
        <source>Account balance is insufficient.</source>
        <translation>账户余额不足。</translation>
    </message>
    <message>
        <source>Billing module does not exist.</source>
        <translation>计费模块不存在。</translation>
    </message>
    <message>
        <source>Port is busy now. Please redial later.</source>
        <translation>线路正忙，请稍后重拨。</translation>
    </message>
    <message>
        <source>No enough port. Please redial later.</source>
        <translation>线路不足，请稍后重拨。</translation>
    </message>
    <message>
        <source>No one was answering phones or others hang up.</source>
        <translation>无人接听或对方已挂机。</translation>
    </message>
    <message>
        <source>Show number is empty.</source>
        <translation>显示号码为空。</translation>
    </message>
    <message>
        <source>Billing errors.</source>
        <translation>计费错误。</translation>
    </message>
    <message>
        <source>Account balance is insufficient. The call will be interrupted</source>
        <translation>账户余额不足，通话将被中断</translation>
    </message>
    <message>
        <source>Query information of pre-pay card from server failed.</source>
        <translation>从服务器查询预付费卡信息失败。</translation>
    </message>
    <message>
        <source>Shut audio card failed.</source>
        <translation>关闭声卡失败。</translation>
    </message>
    <message>
        <source>Parameters analysis errors.</source>
        <translation>参数解析错误。</translation>
    </message>
    <message>
        <source>Load communication module failed.</source>
        <translation>加载通信模块失败。</translation>
    </message>
    <message>
        <source>Connect to the port of telephone conference failed.</source>
        <translation>连接电话会议节点失败。</translation>
    </message>
    <message>
        <source>Start verifying pre-pay card.</source>
        <translation>开始验证预付费卡。</translation>
    </message>
    <message>
        <source>Lack necessary information. Such as pre-pay card number, password and show number.</source>
        <translation>缺少必要信息，如预付费卡号、密码和显示号码。</translation>
    </message>
    <message>
        <source>Start calling out...</source>
        <translation>开始呼叫...</translation>
    </message>
    <message>
        <source>Call in Progress</source>
        <translation>正在通话</translation>
    </message>
    <message>
        <source>No one was answering phones or has been hang up.</source>
        <translation>无人接听或已挂机。</translation>
    </message>
    <message>
        <source>Phone has been hung up. The call is finished</source>
        <translation>对方已挂机，通话结束</translation>
    </message>
    <message>
        <source>You have hung up.</source>
        <translation>您已挂机。</translation>
    </message>
    <message>
        <source>Calling in progress already. You should end it before starting a new call.</source>
        <translation>已有通话正在进行，请先结束它再开始新的呼叫。</translation>
    </message>
    <message>
        <source>Lost connection.</source>
        <translation>连接已断开。</translation>
    </message>
    <message>
        <source>Query information OK.</source>
        <translation>查询信息成功。</translation>
    </message>
    <message>
        <source>Function is not available.</source>
        <translation>功能不可用。</translation>
    </message>
    <message>
        <source>The number is masked.</source>
        <translation>该号码已被屏蔽。</translation>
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
        <translation>官方主页</translation>
    </message>
    <message>
        <source>Forum</source>
        <translation>论坛</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能介绍</translation>
    </message>
    <message>
        <source>Preferential</source>
        <translation>优惠活动</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>产品</translation>
    </message>
    <message>
        <source>Multi-Call</source>
        <translation>多方通话</translation>
    </message>
    <message>
        <source>Web Call</source>
        <translation>网络回拨</translation>
    </message>
    <message>
        <source>G-Call</source>
        <translation>全球通话</translation>
    </message>
    <message>
        <source>One Code</source>
        <translation>一号通</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>账户</translation>
    </message>
    <message>
        <source>Combo</source>
        <translation>套餐</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>业务</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>余额</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>明细</translation>
    </message>
    <message>
        <source>Replenish</source>
        <translation>充值</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Phone Book</source>
        <translation>电话本</translation>
    </message>
    <message>
        <source>Bind</source>
        <translation>绑定</translation>
    </message>
    <message>
        <source>Domain Set</source>
        <translation>域名设置</translation>
    </message>
    <message>
        <source>Site Set</source>
        <translation>站点设置</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>个人资料</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>帮助中心</translation>
    </message>
    <message>
        <source>Call Rate</source>
        <translation>通话资费</translation>
    </message>
    <message>
        <source>Func. Rate</source>
        <translation>功能资费</translation>
    </message>
</context>
<context>
    <name>WebPageOpener</name>
    <message>
        <source>This page cannot be opened: the service has not named its web site.</source>
        <translation>无法打开此页面：服务尚未设置其网站地址。</translation>
    </message>
    <message>
        <source>This link was not opened: it names a user before the web site %1, which hides where the link really leads.</source>
        <translation>未打开此链接：它在网站 %1 之前写有用户名，这会掩盖链接真正通往的地方。</translation>
    </message>
    <message>
        <source>This link was not opened: its address is %1 characters long, more than a web browser takes.</source>
        <translation>未打开此链接：其地址长达 %1 个字符，超出网页浏览器所能接受的长度。</translation>
    </message>
    <message>
        <source>The web browser could not be started for this page. Copy the address and open it yourself:</source>
        <translation>无法为此页面启动网页浏览器。请复制下面的地址，自行打开：</translation>
    </message>
</context>
</TS>
