/*
 * Turns an event code into its UTF-16 text by a linear search of a constant UTF-8 table, with an
 * empty string for absent codes such as 13, 17 and 113 to 116.
 */
#include "darvic/darvicevents.h"

#include <QString>

namespace darvic {

namespace {

// CLogic passes a node's refusal result on unchanged as the code, so result 7 finds the entry for
// 7; these entries must stay in step with CallResultCode.
struct Entry {
    int code;
    const char* text;
};

// code -> text (string ids 101..127, 129).
constexpr Entry TABLE[] = {
    { 0, "验证付费卡完成，开始呼叫..." },
    { 1, "电话号码为空,呼叫失败" },
    { 2, "卡号为空,呼叫失败" },
    { 3, "密码为空,呼叫失败" },
    { 4, "查询付费卡信息失败" },
    { 5, "付费卡被锁定,呼叫失败" },
    { 6, "付费卡不存在" },
    { 7, "付费卡密码错误" },
    { 8, "帐户余额不足" },
    { 9, "计费模块不存在" },
    { 10, "现在端口忙，请稍后再试" },
    { 11, "设备无空闲端口，请稍后再试" },
    { 12, "电话无人接听或者被用户挂断" },
    { 14, "显示给对方的号码为空" },
    { 15, "计费错误" },
    { 16, "帐户余额不足，通话将被中断" },
    { 18, "该电话号码已经被屏蔽了！" },
    { 100, "向服务器查询付费卡信息失败" },
    { 103, "关闭声卡失败" },
    { 104, "参数解析错误" },
    { 105, "网络模块加载失败" },
    { 106, "电话会议节点连接失败" },
    { 107, "开始到中心验证付费卡信息" },
    { 108, "付费卡的卡号，密码或者输入的电话号码为空" },
    { 109, "开始呼叫对方号码" },
    { 110, "电话已经进入到本次通话" },
    { 111, "电话无人接听或者被挂断" },
    { 112, "电话被挂断，通话结束" },
};

} // namespace

std::u16string DarvicEvents::Text(int code)
{
    for (const Entry& e : TABLE)
        if (e.code == code)
            return QString::fromUtf8(e.text).toStdU16String();
    return {};
}

} // namespace darvic
