<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AboutWindow</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>AboutWindowClass</name>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>OXU</source>
        <translation>OXU</translation>
    </message>
    <message>
        <source>Made by the Oxu team</source>
        <translation>Made by the Oxu team</translation>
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
        <translation>Want to make friends with you</translation>
    </message>
    <message>
        <source>Add you as friend</source>
        <translation>Add you as friend</translation>
    </message>
    <message>
        <source>Reject your request</source>
        <translation>Reject your request</translation>
    </message>
    <message>
        <source>Agree your request</source>
        <translation>Agree your request</translation>
    </message>
    <message>
        <source>Agree and add you as a friend</source>
        <translation>Agree and add you as a friend</translation>
    </message>
    <message>
        <source>Reject Information</source>
        <translation>Reject Information</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>Additional Information</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Who you will add</source>
        <translation>Who you will add</translation>
    </message>
    <message>
        <source>Who reject everyone</source>
        <translation>Who reject everyone</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Add Friend</source>
        <translation>Add Friend</translation>
    </message>
    <message>
        <source>Please input the verify info.</source>
        <translation>Please input the verify info.</translation>
    </message>
    <message>
        <source>Agree and add</source>
        <translation>Agree and add</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>Agree</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Select Group</source>
        <translation>Select Group</translation>
    </message>
    <message>
        <source>Add New Group</source>
        <translation>Add New Group</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>AddNewGroupWidget</name>
    <message>
        <source>Add New Group</source>
        <translation>Add New Group</translation>
    </message>
    <message>
        <source>Please input the name of the new group.</source>
        <translation>Please input the name of the new group.</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Input the name of the new group in the edit and click OK button.</source>
        <translation>Input the name of the new group in the edit and click OK button.</translation>
    </message>
</context>
<context>
    <name>AdvancedSearchWidget</name>
    <message>
        <source>All countries/states</source>
        <translation>All countries/states</translation>
    </message>
    <message>
        <source>Advanced Search</source>
        <translation>Advanced Search</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>result.</source>
        <translation>result.</translation>
    </message>
    <message>
        <source>results.</source>
        <translation>results.</translation>
    </message>
    <message>
        <source>Please select the user you are looking for and click Add button.</source>
        <translation>Select the user you are looking for and click Add.</translation>
    </message>
    <message>
        <source>Please choose a user from the result list.</source>
        <translation>Please choose a user from the result list.</translation>
    </message>
    <message>
        <source>Enter OXU username, nickname or E-Mail address in this edit or leave it blank, and combine the following conditions, find more friends.</source>
        <translation>Enter OXU username, nickname or E-Mail address in this edit or leave it blank, and combine the following conditions, find more friends.</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>Country/Region</translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation>State/Province</translation>
    </message>
    <message>
        <source>City</source>
        <translation>City</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Gender</translation>
    </message>
    <message>
        <source>Age Range</source>
        <translation>Age Range</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>View Profile</source>
        <translation>View Profile</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>Do not specify</source>
        <translation>Do not specify</translation>
    </message>
    <message>
        <source>All Ages</source>
        <translation>All Ages</translation>
    </message>
    <message>
        <source>Select Group</source>
        <translation>Select Group</translation>
    </message>
</context>
<context>
    <name>CModifyCellPhone</name>
    <message>
        <source>Modify cellphone number</source>
        <translation>Modify cellphone number</translation>
    </message>
    <message>
        <source>Input cellphone number of this contact. The maximum length is 18 numbers.</source>
        <translation>Input cellphone number of this contact. The maximum length is 18 numbers.</translation>
    </message>
</context>
<context>
    <name>CModifyFixedphone</name>
    <message>
        <source>Modify fixed phone number</source>
        <translation>Modify fixed phone number</translation>
    </message>
    <message>
        <source>Input fixed phone number of this contact. The maximum length is 18 numbers.</source>
        <translation>Input fixed phone number of this contact. The maximum length is 18 numbers.</translation>
    </message>
</context>
<context>
    <name>CallRecordMenu</name>
    <message>
        <source>View History</source>
        <translation>View History</translation>
    </message>
    <message>
        <source>Clear Recent Calls</source>
        <translation>Clear Recent Calls</translation>
    </message>
</context>
<context>
    <name>CallRuleText</name>
    <message>
        <source>Domestic fixed-line telephone/cellphone</source>
        <translation>Domestic fixed-line telephone/cellphone</translation>
    </message>
    <message>
        <source>Area code</source>
        <translation>Area code</translation>
    </message>
    <message>
        <source>fixed-line telephone number (or little smart number)</source>
        <translation>fixed-line telephone number (or little smart number)</translation>
    </message>
    <message>
        <source>Input number directly, without zero</source>
        <translation>Input number directly, without zero</translation>
    </message>
    <message>
        <source>Foreign fixed-line telephone/cellphone</source>
        <translation>Foreign fixed-line telephone/cellphone</translation>
    </message>
    <message>
        <source>International code</source>
        <translation>International code</translation>
    </message>
    <message>
        <source>Fixed-line telephone number</source>
        <translation>Fixed-line telephone number</translation>
    </message>
    <message>
        <source>Cellphone number </source>
        <translation>Cellphone number </translation>
    </message>
</context>
<context>
    <name>ChatContactTreeWidget</name>
    <message>
        <source>Service Center</source>
        <translation>Service Center</translation>
    </message>
    <message>
        <source>My Friends</source>
        <translation>My Friends</translation>
    </message>
    <message>
        <source>Strangers</source>
        <translation>Strangers</translation>
    </message>
    <message>
        <source>All Groups</source>
        <translation>All Groups</translation>
    </message>
    <message>
        <source>Do you really want to delete chat history with</source>
        <translation>Do you really want to delete chat history with</translation>
    </message>
</context>
<context>
    <name>ChatContentEdit</name>
    <message>
        <source>Face</source>
        <translation>Face</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Send a flash window</source>
        <translation>Send a flash window</translation>
    </message>
    <message>
        <source>Input your message here</source>
        <translation>Input your message here</translation>
    </message>
</context>
<context>
    <name>ChatHistoryCarrierTitle</name>
    <message>
        <source>The chat history with </source>
        <translation>The chat history with </translation>
    </message>
    <message>
        <source>Search Result</source>
        <translation>Search Result</translation>
    </message>
</context>
<context>
    <name>ChatHistoryHealth</name>
    <message>
        <source>the disk that holds it is full</source>
        <translation>the disk that holds it is full</translation>
    </message>
    <message>
        <source>the disk that holds it can only be read</source>
        <translation>the disk that holds it can only be read</translation>
    </message>
    <message>
        <source>its file can only be read, not written</source>
        <translation>its file can only be read, not written</translation>
    </message>
    <message>
        <source>its file cannot be opened for writing</source>
        <translation>its file cannot be opened for writing</translation>
    </message>
    <message>
        <source>another program keeps its file locked</source>
        <translation>another program keeps its file locked</translation>
    </message>
    <message>
        <source>its file is damaged</source>
        <translation>its file is damaged</translation>
    </message>
    <message>
        <source>the disk reported an error (%1)</source>
        <translation>the disk reported an error (%1)</translation>
    </message>
    <message>
        <source>the database refused it</source>
        <translation>the database refused it</translation>
    </message>
    <message>
        <source>the database refused it (%1)</source>
        <translation>the database refused it (%1)</translation>
    </message>
    <message>
        <source>The chat history cannot be saved: %1. Messages still arrive and are shown, but those shown until this is put right are not kept in the chat records.</source>
        <translation>The chat history cannot be saved: %1. Messages still arrive and are shown, but those shown until this is put right are not kept in the chat records.</translation>
    </message>
</context>
<context>
    <name>ChatHistoryItem</name>
    <message>
        <source>Replay</source>
        <translation>Replay</translation>
    </message>
</context>
<context>
    <name>ChatHistoryManager</name>
    <message>
        <source>Chat Records</source>
        <translation>Chat Records</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Selected Friend</source>
        <translation>Selected Friend</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Enter keyword here</source>
        <translation>Enter keyword here</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Please input keyword to search!</source>
        <translation>Please input keyword to search!</translation>
    </message>
</context>
<context>
    <name>ChatHistoryView</name>
    <message>
        <source>Nickname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>ChatMgr</name>
    <message>
        <source>The messages not delivered yet are saved on this computer again.</source>
        <translation>The messages not delivered yet are saved on this computer again.</translation>
    </message>
    <message>
        <source>the disk that holds them is full</source>
        <translation>the disk that holds them is full</translation>
    </message>
    <message>
        <source>the disk that holds them can only be read</source>
        <translation>the disk that holds them can only be read</translation>
    </message>
    <message>
        <source>their file cannot be written</source>
        <translation>their file cannot be written</translation>
    </message>
    <message>
        <source>the disk reported an error (%1)</source>
        <translation>the disk reported an error (%1)</translation>
    </message>
    <message>
        <source>The messages not delivered yet cannot be saved on this computer: %1. They are still being sent, but would be lost if the program stopped now. They are saved as soon as this is put right.</source>
        <translation>The messages not delivered yet cannot be saved on this computer: %1. They are still being sent, but would be lost if the program stopped now. They are saved as soon as this is put right.</translation>
    </message>
</context>
<context>
    <name>ChatNodeTreeView</name>
    <message>
        <source>OXU Card</source>
        <translation>OXU Card</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Nickname</translation>
    </message>
</context>
<context>
    <name>ChatRecordsEdit</name>
    <message>
        <source>Bold</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>Recent Chat Records</source>
        <translation>Recent Chat Records</translation>
    </message>
    <message>
        <source>is inputing</source>
        <translation>is inputing</translation>
    </message>
    <message>
        <source>Possibly due to the network issues, the following message has been sent failed.</source>
        <translation>Possibly due to the network issues, the following message has been sent failed.</translation>
    </message>
    <message>
        <source>Just send a flash to you.</source>
        <translation>Just send a flash to you.</translation>
    </message>
    <message>
        <source>Send a flash to</source>
        <translation>Send a flash to</translation>
    </message>
    <message>
        <source>Sorry, you send message too fast, please slow down and take a rest.</source>
        <translation>Sorry, you send message too fast, please slow down and take a rest.</translation>
    </message>
    <message>
        <source>Sorry, you can not send flash screen too fast.</source>
        <translation>Sorry, you can not send flash screen too fast.</translation>
    </message>
</context>
<context>
    <name>ChatWindow</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>Invite</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>Cellphone</source>
        <translation>Cellphone</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Enter your communication house now!</source>
        <translation>Enter your communication house now!</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Exit the chat window</source>
        <translation>Exit the chat window</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Send the message</source>
        <translation>Send the message</translation>
    </message>
    <message>
        <source>Oh</source>
        <translation>Oh</translation>
    </message>
    <message>
        <source>Ok,Ok,I see!</source>
        <translation>Ok,Ok,I see!</translation>
    </message>
    <message>
        <source>Enter to Send</source>
        <translation>Enter to Send</translation>
    </message>
    <message>
        <source>Ctrl+Enter to Send</source>
        <translation>Ctrl+Enter to Send</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>Sorry, you cannot call the contact way because of the privacy.</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</translation>
    </message>
    <message>
        <source>The message cannot be empty,please input again.</source>
        <translation>The message cannot be empty,please input again.</translation>
    </message>
    <message>
        <source>Sorry, the message is too long to send. Please shorten it and send it again.</source>
        <translation>Sorry, the message is too long to send. Please shorten it and send it again.</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>A message holds at most %1 characters: the rest of what you typed or pasted was cut off.</source>
        <translation>A message holds at most %1 characters: the rest of what you typed or pasted was cut off.</translation>
    </message>
</context>
<context>
    <name>CommMgr</name>
    <message>
        <source>Sorry, the program logout abnormally. Please check your network state and login again. If this happen again, please contact with your network administrator.</source>
        <translation>You were signed out unexpectedly. Please check your network connection and sign in again. If this keeps happening, contact your network administrator.</translation>
    </message>
    <message>
        <source>Sorry, you have joined the audio session failed. Maybe the session has been destroyed.</source>
        <translation>Sorry, you could not join the audio session. It may have ended.</translation>
    </message>
    <message>
        <source>Sorry, the program logout abnormally. Maybe server has been reboot, please login again.</source>
        <translation>You were signed out unexpectedly; the server may have restarted. Please sign in again.</translation>
    </message>
    <message>
        <source>System Broadcast</source>
        <translation>System Broadcast</translation>
    </message>
</context>
<context>
    <name>ConfigMessageWindow</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Do not ask me again</source>
        <translation>Do not ask me again</translation>
    </message>
</context>
<context>
    <name>ContactInfo</name>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Age</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Gender</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>Country/Region</translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation>State/Province</translation>
    </message>
    <message>
        <source>City</source>
        <translation>City</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>Cell Phone</source>
        <translation>Cell Phone</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>Introduction</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>&apos;s Profile</source>
        <translation>&apos;s Profile</translation>
    </message>
    <message>
        <source>My Profile</source>
        <translation>My Profile</translation>
    </message>
</context>
<context>
    <name>ContactListItem</name>
    <message>
        <source>Start Chat</source>
        <translation>Start Chat</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>Start Call</translation>
    </message>
    <message>
        <source>Call Cellphone</source>
        <translation>Call Cellphone</translation>
    </message>
    <message>
        <source>Call Fixed phone</source>
        <translation>Call Fixed phone</translation>
    </message>
    <message>
        <source>New message</source>
        <translation>New message</translation>
    </message>
</context>
<context>
    <name>ContactMgr</name>
    <message>
        <source>Input part of the nickname or username of the contact 
who you are interested. Support Pinyin.</source>
        <translation>Input part of the nickname or username of the contact 
who you are interested. Support Pinyin.</translation>
    </message>
    <message>
        <source>Enter keywords here</source>
        <translation>Enter keywords here</translation>
    </message>
    <message>
        <source>Sorry, this user is already in your contact list!</source>
        <translation>Sorry, this user is already in your contact list!</translation>
    </message>
    <message>
        <source>Sorry, you can not add yourself into contact list!</source>
        <translation>Sorry, you can not add yourself into contact list!</translation>
    </message>
    <message>
        <source>Sorry, the number of your contacts is touch the maximum limitation</source>
        <translation>Sorry, the number of your contacts is touch the maximum limitation</translation>
    </message>
    <message>
        <source>Contact List</source>
        <translation>Contact List</translation>
    </message>
    <message>
        <source>Recent Contact</source>
        <translation>Recent Contact</translation>
    </message>
</context>
<context>
    <name>ContactTreeWidget</name>
    <message>
        <source>Delete contact done</source>
        <translation>Delete contact done</translation>
    </message>
    <message>
        <source>Delete contact failed</source>
        <translation>Delete contact failed</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>from contact list? (Unrecoverable)</source>
        <translation>from contact list? (Unrecoverable)</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>Sorry, you cannot call the contact way because of the privacy.</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</translation>
    </message>
    <message>
        <source>Sorry, this group is not empty.</source>
        <translation>Sorry, this group is not empty.</translation>
    </message>
    <message>
        <source>Sorry, the number of custom group is touch the maximum limitation</source>
        <translation>Sorry, the number of custom group is touch the maximum limitation</translation>
    </message>
    <message>
        <source>Show All  Contacts</source>
        <translation>Show All  Contacts</translation>
    </message>
    <message>
        <source>Show Online Contacts</source>
        <translation>Show Online Contacts</translation>
    </message>
    <message>
        <source>Create New Group</source>
        <translation>Create New Group</translation>
    </message>
    <message>
        <source>Add New Contact</source>
        <translation>Add New Contact</translation>
    </message>
    <message>
        <source>Rename Group</source>
        <translation>Rename Group</translation>
    </message>
    <message>
        <source>Delete Group</source>
        <translation>Delete Group</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Expand All</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Collapse All</translation>
    </message>
    <message>
        <source>Sort By Nickname</source>
        <translation>Sort By Nickname</translation>
    </message>
    <message>
        <source>Sort By Username</source>
        <translation>Sort By Username</translation>
    </message>
    <message>
        <source>Call This Contact</source>
        <translation>Call This Contact</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Fixed Phone</source>
        <translation>Call This Contact&apos;s Fixed Phone</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Cellphone</source>
        <translation>Call This Contact&apos;s Cellphone</translation>
    </message>
    <message>
        <source>View This Contact&apos;s Profile</source>
        <translation>View This Contact&apos;s Profile</translation>
    </message>
    <message>
        <source>Start Chat</source>
        <translation>Start Chat</translation>
    </message>
    <message>
        <source>View Chat Record</source>
        <translation>View Chat Record</translation>
    </message>
    <message>
        <source>Delete This Contact</source>
        <translation>Delete This Contact</translation>
    </message>
    <message>
        <source>Open Phone book</source>
        <translation>Open Phone book</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>Start Call</translation>
    </message>
    <message>
        <source>Move to</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>My Friends</source>
        <translation>My Friends</translation>
    </message>
    <message>
        <source>Service Center</source>
        <translation>Service Center</translation>
    </message>
    <message>
        <source>Welcome to use OXU</source>
        <translation>Welcome to use OXU</translation>
    </message>
</context>
<context>
    <name>ControlBarWidget</name>
    <message>
        <source>Current Page</source>
        <translation>Current Page</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>First Page</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>Last Page</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>Previous Page</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>Next Page</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>Go to</translation>
    </message>
</context>
<context>
    <name>CountryList</name>
    <message>
        <source>Afghanistan</source>
        <translation>Afghanistan</translation>
    </message>
    <message>
        <source>Albania</source>
        <translation>Albania</translation>
    </message>
    <message>
        <source>Algeria</source>
        <translation>Algeria</translation>
    </message>
    <message>
        <source>American Samoa</source>
        <translation>American Samoa</translation>
    </message>
    <message>
        <source>Andorra</source>
        <translation>Andorra</translation>
    </message>
    <message>
        <source>Angola</source>
        <translation>Angola</translation>
    </message>
    <message>
        <source>Anguilla</source>
        <translation>Anguilla</translation>
    </message>
    <message>
        <source>Antarctica</source>
        <translation>Antarctica</translation>
    </message>
    <message>
        <source>Antigua and Barbuda</source>
        <translation>Antigua and Barbuda</translation>
    </message>
    <message>
        <source>Argentina</source>
        <translation>Argentina</translation>
    </message>
    <message>
        <source>Armenia</source>
        <translation>Armenia</translation>
    </message>
    <message>
        <source>Aruba</source>
        <translation>Aruba</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>Australia</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Austria</translation>
    </message>
    <message>
        <source>Azerbaijan</source>
        <translation>Azerbaijan</translation>
    </message>
    <message>
        <source>Bahamas, The</source>
        <translation>Bahamas, The</translation>
    </message>
    <message>
        <source>Bahrain</source>
        <translation>Bahrain</translation>
    </message>
    <message>
        <source>Bangladesh</source>
        <translation>Bangladesh</translation>
    </message>
    <message>
        <source>Barbados</source>
        <translation>Barbados</translation>
    </message>
    <message>
        <source>Belarus</source>
        <translation>Belarus</translation>
    </message>
    <message>
        <source>Belgium</source>
        <translation>Belgium</translation>
    </message>
    <message>
        <source>Belize</source>
        <translation>Belize</translation>
    </message>
    <message>
        <source>Benin</source>
        <translation>Benin</translation>
    </message>
    <message>
        <source>Bermuda</source>
        <translation>Bermuda</translation>
    </message>
    <message>
        <source>Bhutan</source>
        <translation>Bhutan</translation>
    </message>
    <message>
        <source>Bolivia</source>
        <translation>Bolivia</translation>
    </message>
    <message>
        <source>Bosnia and Herzegovina</source>
        <translation>Bosnia and Herzegovina</translation>
    </message>
    <message>
        <source>Bouvet Island</source>
        <translation>Bouvet Island</translation>
    </message>
    <message>
        <source>Brazil</source>
        <translation>Brazil</translation>
    </message>
    <message>
        <source>Brunei</source>
        <translation>Brunei</translation>
    </message>
    <message>
        <source>Bulgaria</source>
        <translation>Bulgaria</translation>
    </message>
    <message>
        <source>Burkina Faso</source>
        <translation>Burkina Faso</translation>
    </message>
    <message>
        <source>Burundi</source>
        <translation>Burundi</translation>
    </message>
    <message>
        <source>Cambodia</source>
        <translation>Cambodia</translation>
    </message>
    <message>
        <source>Cameroon</source>
        <translation>Cameroon</translation>
    </message>
    <message>
        <source>Canada</source>
        <translation>Canada</translation>
    </message>
    <message>
        <source>Cape Verde</source>
        <translation>Cape Verde</translation>
    </message>
    <message>
        <source>Cayman Islands</source>
        <translation>Cayman Islands</translation>
    </message>
    <message>
        <source>Central African Republic</source>
        <translation>Central African Republic</translation>
    </message>
    <message>
        <source>Chad</source>
        <translation>Chad</translation>
    </message>
    <message>
        <source>Chile</source>
        <translation>Chile</translation>
    </message>
    <message>
        <source>China</source>
        <translation>China</translation>
    </message>
    <message>
        <source>Colombia</source>
        <translation>Colombia</translation>
    </message>
    <message>
        <source>Congo(Brazzaville)</source>
        <translation>Congo(Brazzaville)</translation>
    </message>
    <message>
        <source>Congo(Kinshasa)</source>
        <translation>Congo(Kinshasa)</translation>
    </message>
    <message>
        <source>Cook Islands</source>
        <translation>Cook Islands</translation>
    </message>
    <message>
        <source>Costa Rica</source>
        <translation>Costa Rica</translation>
    </message>
    <message>
        <source>Cote D&apos;Ivoire</source>
        <translation>Cote D&apos;Ivoire</translation>
    </message>
    <message>
        <source>Croatia</source>
        <translation>Croatia</translation>
    </message>
    <message>
        <source>Cuba</source>
        <translation>Cuba</translation>
    </message>
    <message>
        <source>Cyprus</source>
        <translation>Cyprus</translation>
    </message>
    <message>
        <source>Czech Republic</source>
        <translation>Czech Republic</translation>
    </message>
    <message>
        <source>Denmark</source>
        <translation>Denmark</translation>
    </message>
    <message>
        <source>Djibouti</source>
        <translation>Djibouti</translation>
    </message>
    <message>
        <source>Dominica</source>
        <translation>Dominica</translation>
    </message>
    <message>
        <source>Dominican Republic</source>
        <translation>Dominican Republic</translation>
    </message>
    <message>
        <source>East Timor</source>
        <translation>East Timor</translation>
    </message>
    <message>
        <source>Ecuador</source>
        <translation>Ecuador</translation>
    </message>
    <message>
        <source>Egypt</source>
        <translation>Egypt</translation>
    </message>
    <message>
        <source>El Salvador</source>
        <translation>El Salvador</translation>
    </message>
    <message>
        <source>Equatorial Guinea</source>
        <translation>Equatorial Guinea</translation>
    </message>
    <message>
        <source>Eritrea</source>
        <translation>Eritrea</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Estonia</translation>
    </message>
    <message>
        <source>Ethiopia</source>
        <translation>Ethiopia</translation>
    </message>
    <message>
        <source>Falkland Islands(Malvinas)</source>
        <translation>Falkland Islands(Malvinas)</translation>
    </message>
    <message>
        <source>Faroe Islands</source>
        <translation>Faroe Islands</translation>
    </message>
    <message>
        <source>Fiji</source>
        <translation>Fiji</translation>
    </message>
    <message>
        <source>Finland</source>
        <translation>Finland</translation>
    </message>
    <message>
        <source>France</source>
        <translation>France</translation>
    </message>
    <message>
        <source>French Guiana</source>
        <translation>French Guiana</translation>
    </message>
    <message>
        <source>French Polynesia</source>
        <translation>French Polynesia</translation>
    </message>
    <message>
        <source>Gabon</source>
        <translation>Gabon</translation>
    </message>
    <message>
        <source>Gambia, The</source>
        <translation>Gambia, The</translation>
    </message>
    <message>
        <source>Georgia</source>
        <translation>Georgia</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>Germany</translation>
    </message>
    <message>
        <source>Ghana</source>
        <translation>Ghana</translation>
    </message>
    <message>
        <source>Gibraltar</source>
        <translation>Gibraltar</translation>
    </message>
    <message>
        <source>Greece</source>
        <translation>Greece</translation>
    </message>
    <message>
        <source>Greenland</source>
        <translation>Greenland</translation>
    </message>
    <message>
        <source>Grenada</source>
        <translation>Grenada</translation>
    </message>
    <message>
        <source>Guadeloupe</source>
        <translation>Guadeloupe</translation>
    </message>
    <message>
        <source>Guam</source>
        <translation>Guam</translation>
    </message>
    <message>
        <source>Guatemala</source>
        <translation>Guatemala</translation>
    </message>
    <message>
        <source>Guinea</source>
        <translation>Guinea</translation>
    </message>
    <message>
        <source>Guinea-Bissau</source>
        <translation>Guinea-Bissau</translation>
    </message>
    <message>
        <source>Guyana</source>
        <translation>Guyana</translation>
    </message>
    <message>
        <source>Haiti</source>
        <translation>Haiti</translation>
    </message>
    <message>
        <source>Heard Island and McDonald Islands</source>
        <translation>Heard Island and McDonald Islands</translation>
    </message>
    <message>
        <source>Honduras</source>
        <translation>Honduras</translation>
    </message>
    <message>
        <source>Hong Kong</source>
        <translation>Hong Kong</translation>
    </message>
    <message>
        <source>Hungary</source>
        <translation>Hungary</translation>
    </message>
    <message>
        <source>Iceland</source>
        <translation>Iceland</translation>
    </message>
    <message>
        <source>India</source>
        <translation>India</translation>
    </message>
    <message>
        <source>Indonesia</source>
        <translation>Indonesia</translation>
    </message>
    <message>
        <source>Iran</source>
        <translation>Iran</translation>
    </message>
    <message>
        <source>Iraq</source>
        <translation>Iraq</translation>
    </message>
    <message>
        <source>Ireland</source>
        <translation>Ireland</translation>
    </message>
    <message>
        <source>Israel</source>
        <translation>Israel</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>Italy</translation>
    </message>
    <message>
        <source>Jamaica</source>
        <translation>Jamaica</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>Japan</translation>
    </message>
    <message>
        <source>Jordan</source>
        <translation>Jordan</translation>
    </message>
    <message>
        <source>Kazakhstan</source>
        <translation>Kazakhstan</translation>
    </message>
    <message>
        <source>Kenya</source>
        <translation>Kenya</translation>
    </message>
    <message>
        <source>Kiribati</source>
        <translation>Kiribati</translation>
    </message>
    <message>
        <source>Korea, North</source>
        <translation>Korea, North</translation>
    </message>
    <message>
        <source>Korea, South</source>
        <translation>Korea, South</translation>
    </message>
    <message>
        <source>Kuwait</source>
        <translation>Kuwait</translation>
    </message>
    <message>
        <source>Kyrgyzstan</source>
        <translation>Kyrgyzstan</translation>
    </message>
    <message>
        <source>Laos</source>
        <translation>Laos</translation>
    </message>
    <message>
        <source>Latvia</source>
        <translation>Latvia</translation>
    </message>
    <message>
        <source>Lebanon</source>
        <translation>Lebanon</translation>
    </message>
    <message>
        <source>Lesotho</source>
        <translation>Lesotho</translation>
    </message>
    <message>
        <source>Liberia</source>
        <translation>Liberia</translation>
    </message>
    <message>
        <source>Libya</source>
        <translation>Libya</translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation>Liechtenstein</translation>
    </message>
    <message>
        <source>Lithuania</source>
        <translation>Lithuania</translation>
    </message>
    <message>
        <source>Luxembourg</source>
        <translation>Luxembourg</translation>
    </message>
    <message>
        <source>Macao</source>
        <translation>Macao</translation>
    </message>
    <message>
        <source>Macedonia</source>
        <translation>Macedonia</translation>
    </message>
    <message>
        <source>Madagascar</source>
        <translation>Madagascar</translation>
    </message>
    <message>
        <source>Malawi</source>
        <translation>Malawi</translation>
    </message>
    <message>
        <source>Malaysia</source>
        <translation>Malaysia</translation>
    </message>
    <message>
        <source>Maldives</source>
        <translation>Maldives</translation>
    </message>
    <message>
        <source>Mali</source>
        <translation>Mali</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>Malta</translation>
    </message>
    <message>
        <source>Marshall Islands</source>
        <translation>Marshall Islands</translation>
    </message>
    <message>
        <source>Martinique</source>
        <translation>Martinique</translation>
    </message>
    <message>
        <source>Mauritania</source>
        <translation>Mauritania</translation>
    </message>
    <message>
        <source>Mauritius</source>
        <translation>Mauritius</translation>
    </message>
    <message>
        <source>Mayotte</source>
        <translation>Mayotte</translation>
    </message>
    <message>
        <source>Mexico</source>
        <translation>Mexico</translation>
    </message>
    <message>
        <source>Micronesia, Federated States Of</source>
        <translation>Micronesia, Federated States Of</translation>
    </message>
    <message>
        <source>Moldova</source>
        <translation>Moldova</translation>
    </message>
    <message>
        <source>Monaco</source>
        <translation>Monaco</translation>
    </message>
    <message>
        <source>Mongolia</source>
        <translation>Mongolia</translation>
    </message>
    <message>
        <source>Montenegro</source>
        <translation>Montenegro</translation>
    </message>
    <message>
        <source>Montserrat</source>
        <translation>Montserrat</translation>
    </message>
    <message>
        <source>Morocco</source>
        <translation>Morocco</translation>
    </message>
    <message>
        <source>Mozambique</source>
        <translation>Mozambique</translation>
    </message>
    <message>
        <source>Myanmar</source>
        <translation>Myanmar</translation>
    </message>
    <message>
        <source>Namibia</source>
        <translation>Namibia</translation>
    </message>
    <message>
        <source>Nauru</source>
        <translation>Nauru</translation>
    </message>
    <message>
        <source>Nepal</source>
        <translation>Nepal</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>Netherlands</translation>
    </message>
    <message>
        <source>Netherlands Antilles</source>
        <translation>Netherlands Antilles</translation>
    </message>
    <message>
        <source>New Caledonia</source>
        <translation>New Caledonia</translation>
    </message>
    <message>
        <source>New Zealand</source>
        <translation>New Zealand</translation>
    </message>
    <message>
        <source>Nicaragua</source>
        <translation>Nicaragua</translation>
    </message>
    <message>
        <source>Niger</source>
        <translation>Niger</translation>
    </message>
    <message>
        <source>Nigeria</source>
        <translation>Nigeria</translation>
    </message>
    <message>
        <source>Niue</source>
        <translation>Niue</translation>
    </message>
    <message>
        <source>Norfolk Island</source>
        <translation>Norfolk Island</translation>
    </message>
    <message>
        <source>Northern Mariana Islands</source>
        <translation>Northern Mariana Islands</translation>
    </message>
    <message>
        <source>Norway</source>
        <translation>Norway</translation>
    </message>
    <message>
        <source>Oman</source>
        <translation>Oman</translation>
    </message>
    <message>
        <source>Pakistan</source>
        <translation>Pakistan</translation>
    </message>
    <message>
        <source>Palau</source>
        <translation>Palau</translation>
    </message>
    <message>
        <source>Palestine</source>
        <translation>Palestine</translation>
    </message>
    <message>
        <source>Panama</source>
        <translation>Panama</translation>
    </message>
    <message>
        <source>Papua New Guinea</source>
        <translation>Papua New Guinea</translation>
    </message>
    <message>
        <source>Paraguay</source>
        <translation>Paraguay</translation>
    </message>
    <message>
        <source>Peru</source>
        <translation>Peru</translation>
    </message>
    <message>
        <source>Philippines</source>
        <translation>Philippines</translation>
    </message>
    <message>
        <source>Poland</source>
        <translation>Poland</translation>
    </message>
    <message>
        <source>Portugal</source>
        <translation>Portugal</translation>
    </message>
    <message>
        <source>Puerto Rico</source>
        <translation>Puerto Rico</translation>
    </message>
    <message>
        <source>Qatar</source>
        <translation>Qatar</translation>
    </message>
    <message>
        <source>Reunion</source>
        <translation>Reunion</translation>
    </message>
    <message>
        <source>Romania</source>
        <translation>Romania</translation>
    </message>
    <message>
        <source>Russia</source>
        <translation>Russia</translation>
    </message>
    <message>
        <source>Rwanda</source>
        <translation>Rwanda</translation>
    </message>
    <message>
        <source>Saint Helena</source>
        <translation>Saint Helena</translation>
    </message>
    <message>
        <source>Saint Kitts and Nevis</source>
        <translation>Saint Kitts and Nevis</translation>
    </message>
    <message>
        <source>Saint Lucia</source>
        <translation>Saint Lucia</translation>
    </message>
    <message>
        <source>Saint Pierre and Miquelon</source>
        <translation>Saint Pierre and Miquelon</translation>
    </message>
    <message>
        <source>Saint Vincent and the Grenadines</source>
        <translation>Saint Vincent and the Grenadines</translation>
    </message>
    <message>
        <source>Samoa</source>
        <translation>Samoa</translation>
    </message>
    <message>
        <source>San Marino</source>
        <translation>San Marino</translation>
    </message>
    <message>
        <source>Sao Tomé and Príncipe</source>
        <translation>Sao Tomé and Príncipe</translation>
    </message>
    <message>
        <source>Saudi Arabia</source>
        <translation>Saudi Arabia</translation>
    </message>
    <message>
        <source>Senegal</source>
        <translation>Senegal</translation>
    </message>
    <message>
        <source>Serbia</source>
        <translation>Serbia</translation>
    </message>
    <message>
        <source>Seychelles</source>
        <translation>Seychelles</translation>
    </message>
    <message>
        <source>Sierra Leone</source>
        <translation>Sierra Leone</translation>
    </message>
    <message>
        <source>Singapore</source>
        <translation>Singapore</translation>
    </message>
    <message>
        <source>Slovakia</source>
        <translation>Slovakia</translation>
    </message>
    <message>
        <source>Slovenia</source>
        <translation>Slovenia</translation>
    </message>
    <message>
        <source>Solomon Islands</source>
        <translation>Solomon Islands</translation>
    </message>
    <message>
        <source>Somalia</source>
        <translation>Somalia</translation>
    </message>
    <message>
        <source>South Africa</source>
        <translation>South Africa</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>Spain</translation>
    </message>
    <message>
        <source>Sri Lanka</source>
        <translation>Sri Lanka</translation>
    </message>
    <message>
        <source>Sudan</source>
        <translation>Sudan</translation>
    </message>
    <message>
        <source>Suriname</source>
        <translation>Suriname</translation>
    </message>
    <message>
        <source>Svalbard</source>
        <translation>Svalbard</translation>
    </message>
    <message>
        <source>Swaziland</source>
        <translation>Swaziland</translation>
    </message>
    <message>
        <source>Sweden</source>
        <translation>Sweden</translation>
    </message>
    <message>
        <source>Switzerland</source>
        <translation>Switzerland</translation>
    </message>
    <message>
        <source>Syria</source>
        <translation>Syria</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <translation>Taiwan</translation>
    </message>
    <message>
        <source>Tajikistan</source>
        <translation>Tajikistan</translation>
    </message>
    <message>
        <source>Tanzania</source>
        <translation>Tanzania</translation>
    </message>
    <message>
        <source>Thailand</source>
        <translation>Thailand</translation>
    </message>
    <message>
        <source>Togo</source>
        <translation>Togo</translation>
    </message>
    <message>
        <source>Tokelau</source>
        <translation>Tokelau</translation>
    </message>
    <message>
        <source>Tonga</source>
        <translation>Tonga</translation>
    </message>
    <message>
        <source>Trinidad and Tobago</source>
        <translation>Trinidad and Tobago</translation>
    </message>
    <message>
        <source>Tunisia</source>
        <translation>Tunisia</translation>
    </message>
    <message>
        <source>Turkey</source>
        <translation>Turkey</translation>
    </message>
    <message>
        <source>Turkmenistan</source>
        <translation>Turkmenistan</translation>
    </message>
    <message>
        <source>Turks and Caicos Islands</source>
        <translation>Turks and Caicos Islands</translation>
    </message>
    <message>
        <source>Tuvalu</source>
        <translation>Tuvalu</translation>
    </message>
    <message>
        <source>Uganda</source>
        <translation>Uganda</translation>
    </message>
    <message>
        <source>Ukraine</source>
        <translation>Ukraine</translation>
    </message>
    <message>
        <source>United Arab Emirates</source>
        <translation>United Arab Emirates</translation>
    </message>
    <message>
        <source>United Kingdom</source>
        <translation>United Kingdom</translation>
    </message>
    <message>
        <source>United States</source>
        <translation>United States</translation>
    </message>
    <message>
        <source>Uruguay</source>
        <translation>Uruguay</translation>
    </message>
    <message>
        <source>Uzbekistan</source>
        <translation>Uzbekistan</translation>
    </message>
    <message>
        <source>Vanuatu</source>
        <translation>Vanuatu</translation>
    </message>
    <message>
        <source>Vatican City</source>
        <translation>Vatican City</translation>
    </message>
    <message>
        <source>Venezuela</source>
        <translation>Venezuela</translation>
    </message>
    <message>
        <source>Vietnam</source>
        <translation>Vietnam</translation>
    </message>
    <message>
        <source>Virgin Islands, British</source>
        <translation>Virgin Islands, British</translation>
    </message>
    <message>
        <source>Virgin Islands, United States</source>
        <translation>Virgin Islands, United States</translation>
    </message>
    <message>
        <source>Wallis and Futuna</source>
        <translation>Wallis and Futuna</translation>
    </message>
    <message>
        <source>Yemen</source>
        <translation>Yemen</translation>
    </message>
    <message>
        <source>Zambia</source>
        <translation>Zambia</translation>
    </message>
    <message>
        <source>Zimbabwe</source>
        <translation>Zimbabwe</translation>
    </message>
</context>
<context>
    <name>DialMgr</name>
    <message>
        <source>Step I : Select the country/region</source>
        <translation>Step I : Select the country/region</translation>
    </message>
    <message>
        <source>Step II : Enter the phone number</source>
        <translation>Step II : Enter the phone number</translation>
    </message>
    <message>
        <source>For example:</source>
        <translation>For example:</translation>
    </message>
    <message>
        <source>Show/Hide call rule details</source>
        <translation>Show/Hide call rule details</translation>
    </message>
    <message>
        <source>Enter the phone number in accordance with the sample</source>
        <translation>Enter the phone number in accordance with the sample</translation>
    </message>
    <message>
        <source>Call this number</source>
        <translation>Call this number</translation>
    </message>
    <message>
        <source>Open phone book</source>
        <translation>Open phone book</translation>
    </message>
    <message>
        <source>View History</source>
        <translation>View History</translation>
    </message>
    <message>
        <source>Phone number can not be empty, please check your input.</source>
        <translation>Phone number can not be empty, please check your input.</translation>
    </message>
    <message>
        <source>The number you entered is too short. Please correct the number.</source>
        <translation>The number you entered is too short. Please correct the number.</translation>
    </message>
    <message>
        <source>The number you entered is invalid. Please correct the number and try again.</source>
        <translation>The number you entered is invalid. Please correct the number and try again.</translation>
    </message>
</context>
<context>
    <name>EditArea</name>
    <message>
        <source>Swap page format</source>
        <translation>Swap page format</translation>
    </message>
    <message>
        <source>Fit to Window</source>
        <translation>Fit to Window</translation>
    </message>
    <message>
        <source>Zoom in CTRL++</source>
        <translation>Zoom in CTRL++</translation>
    </message>
    <message>
        <source>Zoom out CTRL+-</source>
        <translation>Zoom out CTRL+-</translation>
    </message>
</context>
<context>
    <name>EmbedTipWidget</name>
    <message>
        <source>The contact is offline, your message will be saved as offline message.</source>
        <translation>The contact is offline, your message will be saved as offline message.</translation>
    </message>
    <message>
        <source>The contact is busy now. Maybe he/she will not reply immediately.</source>
        <translation>The contact is busy now. Maybe he/she will not reply immediately.</translation>
    </message>
    <message>
        <source>The contact is not beside the computer. Maybe he/she will not reply immediately.</source>
        <translation>The contact is not beside the computer. Maybe he/she will not reply immediately.</translation>
    </message>
</context>
<context>
    <name>FadeInWidget</name>
    <message>
        <source>  View  </source>
        <translation>  View  </translation>
    </message>
</context>
<context>
    <name>HeadPortrait</name>
    <message>
        <source>Select head portrait</source>
        <translation>Select head portrait</translation>
    </message>
    <message>
        <source>Choose your favorite portrait and click Save button</source>
        <translation>Choose your favorite portrait and click Save button</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>HistoryItemWidget</name>
    <message>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
</context>
<context>
    <name>HistoryManager</name>
    <message>
        <source>Event History</source>
        <translation>Event History</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Enter keyword here</source>
        <translation>Enter keyword here</translation>
    </message>
</context>
<context>
    <name>HistoryManagerTreeWidget</name>
    <message>
        <source>Start Chat</source>
        <translation>Start Chat</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>Start Call</translation>
    </message>
    <message>
        <source>Delete This Record</source>
        <translation>Delete This Record</translation>
    </message>
    <message>
        <source>Clear All Records</source>
        <translation>Clear All Records</translation>
    </message>
    <message>
        <source>Option...</source>
        <translation>Option...</translation>
    </message>
    <message>
        <source>View Profile</source>
        <translation>View Profile</translation>
    </message>
    <message>
        <source>Do you want to clear all records? (Attention : Unrecoverable)</source>
        <translation>Do you want to clear all records? (Attention : Unrecoverable)</translation>
    </message>
    <message>
        <source>Sorry, you can not chat with phone.</source>
        <translation>Sorry, you can not chat with phone.</translation>
    </message>
    <message>
        <source>Sorry, you can not view profile of a phone user.</source>
        <translation>Sorry, you can not view profile of a phone user.</translation>
    </message>
</context>
<context>
    <name>HistoryMgr</name>
    <message>
        <source>No records yet</source>
        <translation>No records yet</translation>
    </message>
    <message>
        <source>Enter keywords here</source>
        <translation>Enter keywords here</translation>
    </message>
    <message>
        <source>Enter keywords here to search record</source>
        <translation>Enter keywords here to search record</translation>
    </message>
</context>
<context>
    <name>HistoryTreeWidget</name>
    <message>
        <source>Start Chat</source>
        <translation>Start Chat</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>Start Call</translation>
    </message>
    <message>
        <source>Delete This Record</source>
        <translation>Delete This Record</translation>
    </message>
    <message>
        <source>Clear All Records</source>
        <translation>Clear All Records</translation>
    </message>
    <message>
        <source>Option...</source>
        <translation>Option...</translation>
    </message>
    <message>
        <source>History Manager</source>
        <translation>History Manager</translation>
    </message>
    <message>
        <source>Do you want to clear all records? (Attention : Unrecoverable)</source>
        <translation>Do you want to clear all records? (Attention : Unrecoverable)</translation>
    </message>
    <message>
        <source>Sorry, you can not chat with phone.</source>
        <translation>Sorry, you can not chat with phone.</translation>
    </message>
</context>
<context>
    <name>HotkeyLineEdit</name>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>InfoEditor</name>
    <message>
        <source>Add Phone Number</source>
        <translation>Add Phone Number</translation>
    </message>
    <message>
        <source>Add new phone into your phone book. Input the nickname and the number, and then click Add.</source>
        <translation>Add new phone into your phone book. Input the nickname and the number, and then click Add.</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
</context>
<context>
    <name>InvitationWidget</name>
    <message>
        <source>Start a Conference Call</source>
        <translation>Start a Conference Call</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Prepare your conference participants list and click Start Button to start a conference call.</source>
        <translation>Prepare your conference participants list and click Start Button to start a conference call.</translation>
    </message>
    <message>
        <source>Choose contacts</source>
        <translation>Choose contacts</translation>
    </message>
    <message>
        <source>Conference participants (max. 3)</source>
        <translation>Conference participants (max. 3)</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LoginMgr</name>
    <message>
        <source>Account:</source>
        <translation type="vanished">Account:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="vanished">Password:</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation type="vanished">Network Settings</translation>
    </message>
    <message>
        <source>Signing in...</source>
        <translation type="vanished">Signing in...</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Leave</translation>
    </message>
    <message>
        <source>New User</source>
        <translation>New User</translation>
    </message>
    <message>
        <source>Delete all my information from local config files?</source>
        <translation>Delete all my information from local config files?</translation>
    </message>
    <message>
        <source>Username is wrong, please check your input.</source>
        <translation>Username is wrong, please check your input.</translation>
    </message>
    <message>
        <source>Password is wrong, please check your input.</source>
        <translation>Password is wrong, please check your input.</translation>
    </message>
    <message>
        <source>Unexpected error, please contact your network administrator.</source>
        <translation>Unexpected error, please contact your network administrator.</translation>
    </message>
    <message>
        <source>Sorry, you have retried six times. Your account will be banned in ten minutes. We are very sorry for the inconvenience.</source>
        <translation>Sorry, you have retried six times. Your account will be banned in ten minutes. We are very sorry for the inconvenience.</translation>
    </message>
    <message>
        <source>Network connection has disconnected abnormally. Retry interval</source>
        <translation>The network connection was lost. Signing in again in </translation>
    </message>
    <message>
        <source>second</source>
        <translation> second</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation> seconds</translation>
    </message>
    <message>
        <source>OXU Card</source>
        <translation>OXU Card</translation>
    </message>
    <message>
        <source>Enter your username here</source>
        <translation>Enter your username here</translation>
    </message>
    <message>
        <source>Register a new account</source>
        <translation>Register a new account</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Enter your password here</source>
        <translation>Enter your password here</translation>
    </message>
    <message>
        <source>Get forgotten password</source>
        <translation>Get forgotten password</translation>
    </message>
    <message>
        <source>Click to login now</source>
        <translation>Click to login now</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Cancel retry action</source>
        <translation>Cancel retry action</translation>
    </message>
    <message>
        <source>Change login state</source>
        <translation>Change login state</translation>
    </message>
    <message>
        <source>Remember my password</source>
        <translation>Remember my password</translation>
    </message>
    <message>
        <source>Auto Login</source>
        <translation>Auto Login</translation>
    </message>
    <message>
        <source>Auto Login in next time</source>
        <translation>Auto Login in next time</translation>
    </message>
    <message>
        <source>Delete my information</source>
        <translation>Delete my information</translation>
    </message>
    <message>
        <source>Delete my information from local config files</source>
        <translation>Delete my information from local config files</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Click here to open Settings Dialog</source>
        <translation>Click here to open Settings Dialog</translation>
    </message>
    <message>
        <source>Loading OXU</source>
        <translation>Loading OXU</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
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
        <translation>OXU, Offline</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>  No balance info  </source>
        <translation>  No balance info  </translation>
    </message>
    <message>
        <source>Balance : </source>
        <translation>Balance : </translation>
    </message>
    <message>
        <source>Would you like to quit OXU?</source>
        <translation>Would you like to quit OXU?</translation>
    </message>
    <message>
        <source>Sorry, your account balance is not enough.</source>
        <translation>Sorry, your account balance is not enough.</translation>
    </message>
    <message>
        <source>Sorry, there is no balance info of your account.</source>
        <translation>Sorry, there is no balance info of your account.</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>OXU is still running, you can get the exit option by right click the system icon,click message to stop showing this tip next time.</source>
        <translation>OXU is still running, you can get the exit option by right click the system icon,click message to stop showing this tip next time.</translation>
    </message>
    <message>
        <source>Online</source>
        <translation type="vanished">Online</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="vanished">Hide</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation type="vanished">Busy</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation type="vanished">Leave</translation>
    </message>
    <message>
        <source>Check update failed, the current version of your OXU may be outdated.</source>
        <translation>Check update failed, the current version of your OXU may be outdated.</translation>
    </message>
    <message>
        <source>Change Status</source>
        <translation type="vanished">Change Status</translation>
    </message>
    <message>
        <source>Modify profile</source>
        <translation>Modify profile</translation>
    </message>
    <message>
        <source>Click here to view details</source>
        <translation>Click here to view details</translation>
    </message>
    <message>
        <source>Switch to Contact List Page</source>
        <translation>Switch to Contact List Page</translation>
    </message>
    <message>
        <source>Switch to Dial Panel Page</source>
        <translation>Switch to Dial Panel Page</translation>
    </message>
    <message>
        <source>Switch to History Page</source>
        <translation>Switch to History Page</translation>
    </message>
    <message>
        <source>Switch to Personal Control Panel</source>
        <translation>Switch to Personal Control Panel</translation>
    </message>
    <message>
        <source>Switch to Calling Page</source>
        <translation>Switch to Calling Page</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="vanished">&amp;File</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation type="vanished">&amp;Tools</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="vanished">&amp;Help</translation>
    </message>
    <message>
        <source>Modify Profile...</source>
        <translation type="vanished">Modify Profile...</translation>
    </message>
    <message>
        <source>Modify Password...</source>
        <translation type="vanished">Modify Password...</translation>
    </message>
    <message>
        <source>Chinese Simplified</source>
        <translation type="vanished">Chinese Simplified</translation>
    </message>
    <message>
        <source>Chinese Traditional</source>
        <translation type="vanished">Chinese Traditional</translation>
    </message>
    <message>
        <source>English</source>
        <translation type="vanished">English</translation>
    </message>
    <message>
        <source>Change Language</source>
        <translation type="vanished">Change Language</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation type="vanished">Options...</translation>
    </message>
    <message>
        <source>About OXU</source>
        <translation type="vanished">About OXU</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation type="vanished">Check update</translation>
    </message>
    <message>
        <source>&amp;Show OXU</source>
        <translation type="vanished">&amp;Show OXU</translation>
    </message>
    <message>
        <source>&amp;Logout</source>
        <translation type="vanished">&amp;Logout</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="vanished">&amp;Quit</translation>
    </message>
    <message>
        <source>Network Settings...</source>
        <translation type="vanished">Network Settings...</translation>
    </message>
    <message>
        <source>Attention : There are some critical update packages on the download progress, OXU will exit and the update program will start OXU after updating done.</source>
        <translation>Attention : There are some critical update packages on the download progress, OXU will exit and the update program will start OXU after updating done.</translation>
    </message>
    <message>
        <source>You OXU is the latest version.</source>
        <translation>You OXU is the latest version.</translation>
    </message>
</context>
<context>
    <name>MainFrameMenus</name>
    <message>
        <source>Change Status</source>
        <translation>Change Status</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Leave</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Modify Profile...</source>
        <translation>Modify Profile...</translation>
    </message>
    <message>
        <source>Modify Password...</source>
        <translation>Modify Password...</translation>
    </message>
    <message>
        <source>Chinese Simplified</source>
        <translation>Chinese Simplified</translation>
    </message>
    <message>
        <source>Chinese Traditional</source>
        <translation>Chinese Traditional</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Change Language</source>
        <translation>Change Language</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Options...</translation>
    </message>
    <message>
        <source>About OXU</source>
        <translation>About OXU</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation>Check update</translation>
    </message>
    <message>
        <source>&amp;Show OXU</source>
        <translation>&amp;Show OXU</translation>
    </message>
    <message>
        <source>&amp;Logout</source>
        <translation>&amp;Logout</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Network Settings...</source>
        <translation>Network Settings...</translation>
    </message>
</context>
<context>
    <name>MessageWindow</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MiniDialPanel</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Please choose forward type (1-Auto, 2-Manual).</source>
        <translation>Please choose forward type (1-Auto, 2-Manual).</translation>
    </message>
    <message>
        <source>Please input forward password.</source>
        <translation>Please input forward password.</translation>
    </message>
    <message>
        <source>Please input phone number you want to call.</source>
        <translation>Please input phone number you want to call.</translation>
    </message>
</context>
<context>
    <name>ModifyGroupWidget</name>
    <message>
        <source>Rename Group</source>
        <translation>Rename Group</translation>
    </message>
    <message>
        <source>Please input the new name of the group.</source>
        <translation>Please input the new name of the group.</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Input the new name of the group in the edit and click Modify button.</source>
        <translation>Input the new name of the group in the edit and click Modify button.</translation>
    </message>
</context>
<context>
    <name>ModifyPhoneDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Show/Hide call rule details</source>
        <translation>Show/Hide call rule details</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>Country/Region</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>The number can not be empty. Please correct your input and try again.</source>
        <translation>The number can not be empty. Please correct your input and try again.</translation>
    </message>
    <message>
        <source>The number is invalid. Please correct your input and try again.</source>
        <translation>The number is invalid. Please correct your input and try again.</translation>
    </message>
</context>
<context>
    <name>ModifyPhoneEdit</name>
    <message>
        <source>Modify Phone Number</source>
        <translation>Modify Phone Number</translation>
    </message>
    <message>
        <source>Modify the information of the contact in your phone book.</source>
        <translation>Modify the information of the contact in your phone book.</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
</context>
<context>
    <name>PageAudio</name>
    <message>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>Speaker</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>PageEBox</name>
    <message>
        <source>E-Box In Settings(PSTN-PC-PC)</source>
        <translation>E-Box In Settings(PSTN-PC-PC)</translation>
    </message>
    <message>
        <source>E-Box Out Settings(PC-PC-PSTN)</source>
        <translation>E-Box Out Settings(PC-PC-PSTN)</translation>
    </message>
    <message>
        <source>Auto pick up calls</source>
        <translation>Auto pick up calls</translation>
    </message>
    <message>
        <source>Need password</source>
        <translation>Need password</translation>
    </message>
    <message>
        <source>Allow auto forward</source>
        <translation>Allow auto forward</translation>
    </message>
    <message>
        <source>Allow manual forward</source>
        <translation>Allow manual forward</translation>
    </message>
    <message>
        <source>Ring duration</source>
        <translation>Ring duration</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>New Password</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>Confirm New Password</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Modify your forwarding password</source>
        <translation>Modify your forwarding password</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Clear your input</source>
        <translation>Clear your input</translation>
    </message>
    <message>
        <source>E-Box Manual Control</source>
        <translation>E-Box Manual Control</translation>
    </message>
    <message>
        <source>Stop Server</source>
        <translation>Stop Server</translation>
    </message>
    <message>
        <source>Stop E-Box Server</source>
        <translation>Stop E-Box Server</translation>
    </message>
    <message>
        <source>Restart Server</source>
        <translation>Restart Server</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>Start E-Box Service</source>
        <translation>Start E-Box Service</translation>
    </message>
    <message>
        <source>Apply Now!</source>
        <translation>Apply Now!</translation>
    </message>
    <message>
        <source>Start E-Box service</source>
        <translation>Start E-Box service</translation>
    </message>
    <message>
        <source>Password can not be empty, please check your input.</source>
        <translation>Password can not be empty, please check your input.</translation>
    </message>
    <message>
        <source>Password does not match, please check your input.</source>
        <translation>Password does not match, please check your input.</translation>
    </message>
    <message>
        <source>Update password  OK!</source>
        <translation>Update password  OK!</translation>
    </message>
    <message>
        <source>The password can not contain &quot;$&quot;, please check your input.</source>
        <translation>The password can not contain &quot;$&quot;, please check your input.</translation>
    </message>
    <message>
        <source>Server has stopped, the functions of E-Box will be not available.</source>
        <translation>Server has stopped, the functions of E-Box will be not available.</translation>
    </message>
    <message>
        <source>Server has restarted, enjoy E-Box services.</source>
        <translation>Server has restarted, enjoy E-Box services.</translation>
    </message>
</context>
<context>
    <name>PageGeneral</name>
    <message>
        <source>General Settings</source>
        <translation>General Settings</translation>
    </message>
    <message>
        <source>Set program language to</source>
        <translation>Set program language to</translation>
    </message>
    <message>
        <source>Start program at system startup</source>
        <translation>Start program at system startup</translation>
    </message>
    <message>
        <source>Double-click a contact</source>
        <translation>Double-click a contact</translation>
    </message>
    <message>
        <source>Start a chat</source>
        <translation>Start a chat</translation>
    </message>
    <message>
        <source>Start a call</source>
        <translation>Start a call</translation>
    </message>
    <message>
        <source>Display mode of contacts list</source>
        <translation>Display mode of contacts list</translation>
    </message>
    <message>
        <source>Only nickname</source>
        <translation>Only nickname</translation>
    </message>
    <message>
        <source>Only username</source>
        <translation>Only username</translation>
    </message>
    <message>
        <source>Nickname + Username</source>
        <translation>Nickname + Username</translation>
    </message>
    <message>
        <source>Play music in the login process</source>
        <translation>Play music in the login process</translation>
    </message>
    <message>
        <source>Choose Font</source>
        <translation>Choose Font</translation>
    </message>
</context>
<context>
    <name>PageHotkeys</name>
    <message>
        <source>Read message</source>
        <translation>Read message</translation>
    </message>
    <message>
        <source>Send message</source>
        <translation>Send message</translation>
    </message>
    <message>
        <source>Default hotkey</source>
        <translation>Default hotkey</translation>
    </message>
    <message>
        <source>Custom hotkey</source>
        <translation>Custom hotkey</translation>
    </message>
    <message>
        <source>Ctrl+Enter to Send</source>
        <translation>Ctrl+Enter to Send</translation>
    </message>
    <message>
        <source>Enter to Send</source>
        <translation>Enter to Send</translation>
    </message>
</context>
<context>
    <name>PageNetwork</name>
    <message>
        <source>Network Settings</source>
        <translation>Network Settings</translation>
    </message>
    <message>
        <source>Server Address</source>
        <translation>Server Address</translation>
    </message>
</context>
<context>
    <name>PagePersonal</name>
    <message>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>Visible to all</source>
        <translation>Visible to all</translation>
    </message>
    <message>
        <source>Visible to friends</source>
        <translation>Visible to friends</translation>
    </message>
    <message>
        <source>Invisible to all</source>
        <translation>Invisible to all</translation>
    </message>
    <message>
        <source>Required items</source>
        <translation>Required items</translation>
    </message>
    <message>
        <source>Base profile</source>
        <translation>Base profile</translation>
    </message>
    <message>
        <source>Advanced profile</source>
        <translation>Advanced profile</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Age</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Gender</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>Country/Region</translation>
    </message>
    <message>
        <source>State/Province</source>
        <translation>State/Province</translation>
    </message>
    <message>
        <source>City</source>
        <translation>City</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Visibility</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>Cell Phone</source>
        <translation>Cell Phone</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>Introduction</translation>
    </message>
    <message>
        <source>Choose your picture</source>
        <translation>Choose your picture</translation>
    </message>
    <message>
        <source>Click to choose your picture</source>
        <translation>Click to choose your picture</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Nickname can not be Empty!</source>
        <translation>Nickname can not be Empty!</translation>
    </message>
    <message>
        <source>Invalid E-Mail</source>
        <translation>Invalid E-Mail</translation>
    </message>
    <message>
        <source>Profile has been updated successfully.</source>
        <translation>Profile has been updated successfully.</translation>
    </message>
    <message>
        <source>Sorry, profile has been updated failed. Please check your network state.</source>
        <translation>Sorry, profile has been updated failed. Please check your network state.</translation>
    </message>
    <message>
        <source>Sorry, the profile is too long to be sent. Please shorten the phone numbers.</source>
        <translation>Sorry, the profile is too long to be sent. Please shorten the phone numbers.</translation>
    </message>
</context>
<context>
    <name>PagePrivacy</name>
    <message>
        <source>Set Privacy</source>
        <translation>Set Privacy</translation>
    </message>
    <message>
        <source>Agree All</source>
        <translation>Agree All</translation>
    </message>
    <message>
        <source>Agree via Verify</source>
        <translation>Agree via Verify</translation>
    </message>
    <message>
        <source>Reject All</source>
        <translation>Reject All</translation>
    </message>
    <message>
        <source>Reject Chat with strangers</source>
        <translation>Reject Chat with strangers</translation>
    </message>
    <message>
        <source>Reject Call with strangers</source>
        <translation>Reject Call with strangers</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Privacy has been modified successfully.</source>
        <translation>Privacy has been modified successfully.</translation>
    </message>
    <message>
        <source>Sorry, privacy has been modified failed. Please check your network state and try again.</source>
        <translation>Sorry, privacy has been modified failed. Please check your network state and try again.</translation>
    </message>
</context>
<context>
    <name>PageSecurity</name>
    <message>
        <source>Note:Please provide a password contains at least 6 digits and at most 9 digits.</source>
        <translation>Note:Please provide a password contains at least 6 digits and at most 9 digits.</translation>
    </message>
    <message>
        <source>Modify Password</source>
        <translation>Modify Password</translation>
    </message>
    <message>
        <source>Old Password</source>
        <translation>Old Password</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>New Password</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>Confirm New Password</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Old password is empty!</source>
        <translation>Old password is empty!</translation>
    </message>
    <message>
        <source>New password is empty!</source>
        <translation>New password is empty!</translation>
    </message>
    <message>
        <source>New password does not match</source>
        <translation>New password does not match</translation>
    </message>
    <message>
        <source>Password has been modified successfully.</source>
        <translation>Password has been modified successfully.</translation>
    </message>
    <message>
        <source>Sorry, password has been modified failed. Please check your network state and try again.</source>
        <translation>Sorry, password has been modified failed. Please check your network state and try again.</translation>
    </message>
    <message>
        <source>Sorry, old password is wrong. Please check your input and try again.</source>
        <translation>Sorry, old password is wrong. Please check your input and try again.</translation>
    </message>
    <message>
        <source>Sorry, the new password must be made up of 6 to 9 digits</source>
        <translation>Sorry, the new password must be made up of 6 to 9 digits</translation>
    </message>
</context>
<context>
    <name>PageVoIP</name>
    <message>
        <source>VoIP Server</source>
        <translation>VoIP Server</translation>
    </message>
    <message>
        <source>Server Address</source>
        <translation>Server Address</translation>
    </message>
    <message>
        <source>Other Settings</source>
        <translation>Other Settings</translation>
    </message>
    <message>
        <source>Show number</source>
        <translation>Show number</translation>
    </message>
</context>
<context>
    <name>ParticipantInfoWidget</name>
    <message>
        <source>Idle</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Leave</translation>
    </message>
</context>
<context>
    <name>PhoneEntryDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Phone Number</translation>
    </message>
    <message>
        <source>Country/Region</source>
        <translation>Country/Region</translation>
    </message>
    <message>
        <source>The number you entered is invalid. Please correct the number.</source>
        <translation>The number you entered is invalid. Please correct the number.</translation>
    </message>
    <message>
        <source>The number you entered is too short. Please correct the number.</source>
        <translation>The number you entered is too short. Please correct the number.</translation>
    </message>
    <message>
        <source>Sorry, the phone number has been existed!</source>
        <translation>Sorry, the phone number has been existed!</translation>
    </message>
    <message>
        <source>Sorry, the phone name contains illegal characters. Please correct the name.</source>
        <translation>Sorry, the phone name contains illegal characters. Please correct the name.</translation>
    </message>
</context>
<context>
    <name>Phonebook</name>
    <message>
        <source>Phone Book</source>
        <translation>Phone Book</translation>
    </message>
    <message>
        <source>Total count of contacts is</source>
        <translation>Total count of contacts is</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>from phone book?</source>
        <translation>from phone book?</translation>
    </message>
    <message>
        <source>Please choose an item from phone book, if no any items, please add first.</source>
        <translation>Please choose an item from phone book, if no any items, please add first.</translation>
    </message>
    <message>
        <source>Phone Index</source>
        <translation>Phone Index</translation>
    </message>
    <message>
        <source>Phone Name</source>
        <translation>Phone Name</translation>
    </message>
    <message>
        <source>Country Code</source>
        <translation>Country Code</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Phone Number</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Enter keyword to search the information of phone</source>
        <translation>Enter keyword to search the information of phone</translation>
    </message>
    <message>
        <source>Add new phone into phone book</source>
        <translation>Add new phone into phone book</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>Delete certain phone from phone book</source>
        <translation>Delete certain phone from phone book</translation>
    </message>
    <message>
        <source>Refresh the information of phone book</source>
        <translation>Refresh the information of phone book</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Call</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>PictureBkWndModel</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>PopupWidget</name>
    <message>
        <source>System Broadcast</source>
        <translation>System Broadcast</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ProfileWnd</name>
    <message>
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Personal</source>
        <translation type="vanished">Personal</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Privacy</translation>
    </message>
</context>
<context>
    <name>RecentContactList</name>
    <message>
        <source>Start Chat</source>
        <translation>Start Chat</translation>
    </message>
    <message>
        <source>Start Call</source>
        <translation>Start Call</translation>
    </message>
    <message>
        <source>Call This Contact</source>
        <translation>Call This Contact</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Fixed Phone</source>
        <translation>Call This Contact&apos;s Fixed Phone</translation>
    </message>
    <message>
        <source>Call This Contact&apos;s Cellphone</source>
        <translation>Call This Contact&apos;s Cellphone</translation>
    </message>
    <message>
        <source>Open Phone book</source>
        <translation>Open Phone book</translation>
    </message>
    <message>
        <source>View Chat Record</source>
        <translation>View Chat Record</translation>
    </message>
    <message>
        <source>Remove This Record</source>
        <translation>Remove This Record</translation>
    </message>
    <message>
        <source>Clear Recent Contact List</source>
        <translation>Clear Recent Contact List</translation>
    </message>
    <message>
        <source>View This Contact&apos;s Profile</source>
        <translation>View This Contact&apos;s Profile</translation>
    </message>
    <message>
        <source>Sorry, you cannot call the contact way because of the privacy.</source>
        <translation>Sorry, you cannot call the contact way because of the privacy.</translation>
    </message>
    <message>
        <source>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</source>
        <translation>Sorry, the contact didn&apos;t set his phone information, do you want to view phone book?</translation>
    </message>
</context>
<context>
    <name>RecordDetailTipWidget</name>
    <message>
        <source>Sender</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Receiver</source>
        <translation>Receiver</translation>
    </message>
    <message>
        <source>Message Time</source>
        <translation>Message Time</translation>
    </message>
</context>
<context>
    <name>SessionHall</name>
    <message>
        <source>Add more people to this call</source>
        <translation>Add more people to this call</translation>
    </message>
    <message>
        <source>Create a group chat with all conference members</source>
        <translation>Create a group chat with all conference members</translation>
    </message>
    <message>
        <source>Show/Hide audio control panel</source>
        <translation>Show/Hide audio control panel</translation>
    </message>
    <message>
        <source>Mic mute</source>
        <translation>Mic mute</translation>
    </message>
    <message>
        <source>Speaker mute</source>
        <translation>Speaker mute</translation>
    </message>
    <message>
        <source>Call Duration  </source>
        <translation>Call Duration  </translation>
    </message>
    <message>
        <source>1. To improve the quality of your calls, we recommend that you use the headset call. &lt;br&gt;2. If the call does not clear due to the poor network conditions, we recommend that you use the &lt;a href=&quot;%1&quot;&gt;Website Call-back&lt;/a&gt; or &lt;a href=&quot;%2&quot;&gt;Telephone Call-back&lt;/a&gt; function.</source>
        <translation>1. To improve the quality of your calls, we recommend that you use the headset call. &lt;br&gt;2. If the call does not clear due to the poor network conditions, we recommend that you use the &lt;a href=&quot;%1&quot;&gt;Website Call-back&lt;/a&gt; or &lt;a href=&quot;%2&quot;&gt;Telephone Call-back&lt;/a&gt; function.</translation>
    </message>
</context>
<context>
    <name>SessionMgr</name>
    <message>
        <source>The call could not be connected: its voice connection failed. Please check your network state and try again.</source>
        <translation>The call could not be connected: its voice connection failed. Please check your network state and try again.</translation>
    </message>
    <message>
        <source>A call is already in progress.</source>
        <translation type="vanished">A call is already in progress.</translation>
    </message>
    <message>
        <source>You can not start a call before you log in.</source>
        <translation type="vanished">You can not start a call before you log in.</translation>
    </message>
    <message>
        <source>In a call with %1</source>
        <translation type="vanished">In a call with %1</translation>
    </message>
    <message>
        <source>No call in progress</source>
        <translation type="vanished">No call in progress</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation type="vanished">Hang up</translation>
    </message>
    <message>
        <source>Query user information failed. Please check your network state.</source>
        <translation>Query user information failed. Please check your network state.</translation>
    </message>
    <message>
        <source>External Phone</source>
        <translation>External Phone</translation>
    </message>
    <message>
        <source>The user who you are calling is busy. Please try again later.</source>
        <translation>The user who you are calling is busy. Please try again later.</translation>
    </message>
    <message>
        <source>Sorry, the user you are calling is offline</source>
        <translation>Sorry, the user you are calling is offline</translation>
    </message>
    <message>
        <source>You have </source>
        <translation>You have </translation>
    </message>
    <message>
        <source> missed call.</source>
        <translation> missed call.</translation>
    </message>
    <message>
        <source>You are already in a audio session. You have to leave the session before to start a new call.</source>
        <translation>You are already in a audio session. You have to leave the session before to start a new call.</translation>
    </message>
</context>
<context>
    <name>SessionParticipant</name>
    <message>
        <source>Connecting. . .</source>
        <translation>Connecting. . .</translation>
    </message>
    <message>
        <source>Ringing. . .</source>
        <translation>Ringing. . .</translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation>Accept invitation</translation>
    </message>
    <message>
        <source>Join Session Successfully</source>
        <translation>Join Session Successfully</translation>
    </message>
    <message>
        <source>Call in Progress</source>
        <translation>Call in Progress</translation>
    </message>
    <message>
        <source>Call Ended</source>
        <translation>Call Ended</translation>
    </message>
    <message>
        <source>Incoming call</source>
        <translation>Incoming call</translation>
    </message>
    <message>
        <source>Start forwarding...</source>
        <translation>Start forwarding...</translation>
    </message>
    <message>
        <source>Chat with this contact</source>
        <translation>Chat with this contact</translation>
    </message>
    <message>
        <source>Hang up</source>
        <translation>Hang up</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
</context>
<context>
    <name>SettingsHealth</name>
    <message>
        <source>the disk that holds them is full</source>
        <translation>the disk that holds them is full</translation>
    </message>
    <message>
        <source>the disk that holds them can only be read</source>
        <translation>the disk that holds them can only be read</translation>
    </message>
    <message>
        <source>their folder cannot be written</source>
        <translation>their folder cannot be written</translation>
    </message>
    <message>
        <source>the disk refused them (%1)</source>
        <translation>the disk refused them (%1)</translation>
    </message>
    <message>
        <source>The settings cannot be saved: %1. Your changes are in use while OXU runs and are saved as soon as the disk takes them; if OXU ends before then, they are lost.</source>
        <translation>The settings cannot be saved: %1. Your changes are in use while OXU runs and are saved as soon as the disk takes them; if OXU ends before then, they are lost.</translation>
    </message>
</context>
<context>
    <name>SettingsWnd</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>E-Box</source>
        <translation>E-Box</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>IP Call</source>
        <translation type="vanished">IP Call</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation type="vanished">Hot Keys</translation>
    </message>
    <message>
        <source>General Settings : Set up all the basics you need to use OXU</source>
        <translation>General Settings : Set up all the basics you need to use OXU</translation>
    </message>
    <message>
        <source>Network Settings : Set up network settings</source>
        <translation>Network Settings : Set up network settings</translation>
    </message>
    <message>
        <source>Audio Settings : Set up sound on your computer</source>
        <translation>Audio Settings : Set up sound on your computer</translation>
    </message>
    <message>
        <source>VoIP Settings : Set up VoIP Settings</source>
        <translation>VoIP Settings : Set up VoIP Settings</translation>
    </message>
    <message>
        <source>EBox Settings : Set up E-Box Settings</source>
        <translation>EBox Settings : Set up E-Box Settings</translation>
    </message>
    <message>
        <source>VoIP</source>
        <translation>VoIP</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>Hotkeys</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SoundDeviceNotice</name>
    <message>
        <source>No sound device was found: calls have no sound. Start a sound server (PulseAudio or PipeWire) or connect a microphone and a speaker.</source>
        <translation>No sound device was found: calls have no sound. Start a sound server (PulseAudio or PipeWire) or connect a microphone and a speaker.</translation>
    </message>
    <message>
        <source>No microphone was found: in calls the other side hears nothing. Connect a microphone or make one available in the sound server (PulseAudio or PipeWire).</source>
        <translation>No microphone was found: in calls the other side hears nothing. Connect a microphone or make one available in the sound server (PulseAudio or PipeWire).</translation>
    </message>
    <message>
        <source>No speaker was found: calls and rings cannot be heard. Connect a speaker or make one available in the sound server (PulseAudio or PipeWire).</source>
        <translation>No speaker was found: calls and rings cannot be heard. Connect a speaker or make one available in the sound server (PulseAudio or PipeWire).</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>No update server is set (&quot;webhost&quot; in [UpdateServer] of %1).</source>
        <translation>No update server is set (&quot;webhost&quot; in [UpdateServer] of %1).</translation>
    </message>
    <message>
        <source>The update cannot be checked: %1 cannot be written (%2).</source>
        <translation>The update cannot be checked: %1 cannot be written (%2).</translation>
    </message>
    <message>
        <source>The update server answered with HTTP status %1.</source>
        <translation>The update server answered with HTTP status %1.</translation>
    </message>
    <message>
        <source>%1 cannot be written.</source>
        <translation>%1 cannot be written.</translation>
    </message>
    <message>
        <source>The update server&apos;s answer is not an update recipe.</source>
        <translation>The update server&apos;s answer is not an update recipe.</translation>
    </message>
    <message>
        <source>The update server did not send the recipe within %1 seconds.</source>
        <translation>The update server did not send the recipe within %1 seconds.</translation>
    </message>
</context>
<context>
    <name>VisualValidation</name>
    <message>
        <source>Verification</source>
        <translation>Verification</translation>
    </message>
    <message>
        <source>Please input the following verification code without case-sensitive.</source>
        <translation>Please input the following verification code without case-sensitive.</translation>
    </message>
    <message>
        <source>Verification Code</source>
        <translation>Verification Code</translation>
    </message>
    <message>
        <source>Verification code input error!</source>
        <translation>Verification code input error!</translation>
    </message>
    <message>
        <source>Do not know, switch a picture</source>
        <translation>Do not know, switch a picture</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>VoIPModuleMgr</name>
    <message>
        <source>Verify pre-pay card finished...</source>
        <translation>Verify pre-pay card finished...</translation>
    </message>
    <message>
        <source>Phone number is empty. Call out failed.</source>
        <translation>Phone number is empty. Call out failed.</translation>
    </message>
    <message>
        <source>Card number is empty. Call out failed.</source>
        <translation>Card number is empty. Call out failed.</translation>
    </message>
    <message>
        <source>Password is empty, Call out failed.</source>
        <translation>Password is empty, Call out failed.</translation>
    </message>
    <message>
        <source>Query information of pre-pay card failed.</source>
        <translation>Query information of pre-pay card failed.</translation>
    </message>
    <message>
        <source>Pre-pay card has been locked. Call out failed.</source>
        <translation>Pre-pay card has been locked. Call out failed.</translation>
    </message>
    <message>
        <source>Pre-pay card does not exist.</source>
        <translation>Pre-pay card does not exist.</translation>
    </message>
    <message>
        <source>Password of pre-pay card is wrong.</source>
        <translation>Password of pre-pay card is wrong.</translation>
    </message>
    <message>
        <source>Account balance is insufficient.</source>
        <translation>Account balance is insufficient.</translation>
    </message>
    <message>
        <source>Billing module does not exist.</source>
        <translation>Billing module does not exist.</translation>
    </message>
    <message>
        <source>Port is busy now. Please redial later.</source>
        <translation>Port is busy now. Please redial later.</translation>
    </message>
    <message>
        <source>No enough port. Please redial later.</source>
        <translation>No enough port. Please redial later.</translation>
    </message>
    <message>
        <source>No one was answering phones or others hang up.</source>
        <translation>No one was answering phones or others hang up.</translation>
    </message>
    <message>
        <source>Show number is empty.</source>
        <translation>Show number is empty.</translation>
    </message>
    <message>
        <source>Billing errors.</source>
        <translation>Billing errors.</translation>
    </message>
    <message>
        <source>Account balance is insufficient. The call will be interrupted</source>
        <translation>Account balance is insufficient. The call will be interrupted</translation>
    </message>
    <message>
        <source>Query information of pre-pay card from server failed.</source>
        <translation>Query information of pre-pay card from server failed.</translation>
    </message>
    <message>
        <source>Shut audio card failed.</source>
        <translation>Shut audio card failed.</translation>
    </message>
    <message>
        <source>Parameters analysis errors.</source>
        <translation>Parameters analysis errors.</translation>
    </message>
    <message>
        <source>Load communication module failed.</source>
        <translation>Load communication module failed.</translation>
    </message>
    <message>
        <source>Connect to the port of telephone conference failed.</source>
        <translation>Connect to the port of telephone conference failed.</translation>
    </message>
    <message>
        <source>Start verifying pre-pay card.</source>
        <translation>Start verifying pre-pay card.</translation>
    </message>
    <message>
        <source>Lack necessary information. Such as pre-pay card number, password and show number.</source>
        <translation>Lack necessary information. Such as pre-pay card number, password and show number.</translation>
    </message>
    <message>
        <source>Start calling out...</source>
        <translation>Start calling out...</translation>
    </message>
    <message>
        <source>Call in Progress</source>
        <translation>Call in Progress</translation>
    </message>
    <message>
        <source>No one was answering phones or has been hang up.</source>
        <translation>No one was answering phones or has been hang up.</translation>
    </message>
    <message>
        <source>Phone has been hung up. The call is finished</source>
        <translation>Phone has been hung up. The call is finished</translation>
    </message>
    <message>
        <source>You have hung up.</source>
        <translation>You have hung up.</translation>
    </message>
    <message>
        <source>Calling in progress already. You should end it before starting a new call.</source>
        <translation>Calling in progress already. You should end it before starting a new call.</translation>
    </message>
    <message>
        <source>Lost connection.</source>
        <translation>Lost connection.</translation>
    </message>
    <message>
        <source>Query information OK.</source>
        <translation>Query information OK.</translation>
    </message>
    <message>
        <source>Function is not available.</source>
        <translation>Function is not available.</translation>
    </message>
    <message>
        <source>The number is masked.</source>
        <translation>The number is masked.</translation>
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
        <translation>My OXU</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>Forum</source>
        <translation>Forum</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>Preferential</source>
        <translation>Preferential</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Multi-Call</source>
        <translation>Multi-Call</translation>
    </message>
    <message>
        <source>Web Call</source>
        <translation>Web Call</translation>
    </message>
    <message>
        <source>G-Call</source>
        <translation>G-Call</translation>
    </message>
    <message>
        <source>One Code</source>
        <translation>One Code</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Combo</source>
        <translation>Combo</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>Business</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>Replenish</source>
        <translation>Replenish</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Phone Book</source>
        <translation>Phone Book</translation>
    </message>
    <message>
        <source>Bind</source>
        <translation>Bind</translation>
    </message>
    <message>
        <source>Domain Set</source>
        <translation>Domain Set</translation>
    </message>
    <message>
        <source>Site Set</source>
        <translation>Site Set</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>Call Rate</source>
        <translation>Call Rate</translation>
    </message>
    <message>
        <source>Func. Rate</source>
        <translation>Func. Rate</translation>
    </message>
</context>
<context>
    <name>WebPageOpener</name>
    <message>
        <source>This page cannot be opened: the service has not named its web site.</source>
        <translation>This page cannot be opened: the service has not named its web site.</translation>
    </message>
    <message>
        <source>This link was not opened: it names a user before the web site %1, which hides where the link really leads.</source>
        <translation>This link was not opened: it names a user before the web site %1, which hides where the link really leads.</translation>
    </message>
    <message>
        <source>This link was not opened: its address is %1 characters long, more than a web browser takes.</source>
        <translation>This link was not opened: its address is %1 characters long, more than a web browser takes.</translation>
    </message>
    <message>
        <source>The web browser could not be started for this page. Copy the address and open it yourself:</source>
        <translation>The web browser could not be started for this page. Copy the address and open it yourself:</translation>
    </message>
</context>
</TS>
