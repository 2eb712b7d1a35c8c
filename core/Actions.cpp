/*
 * Registers the operations of LuoJi, KeJi and TanchuXinXi under their "Class.Method" names. Apart
 * from TanchuXinXi.Tanchuang, which takes a text, each one refuses an argument. A handler returns
 * an empty string on success and a message otherwise.
 */
#include "core/Actions.h"

#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"

namespace qm {

void registerCoreActions(ActionRegistry& r) {
    using namespace actions;
    // Pairs the full name with its handler, so "Baocun" becomes the entry "LuoJi.Baocun" and the
    // loop below can add the whole list.
    auto luoji = [](const char* method, void (LuoJi::*m)()) {
        return std::make_pair(std::string("LuoJi.") + method,
                              none<LuoJi>("LuoJi", &LuoJi::Luoji11, m));
    };
    for (auto [name, handler] : {
             luoji("Baocun", &LuoJi::Baocun),
             luoji("Gengxin", &LuoJi::Gengxin),
             luoji("JianceTankeSuaxin", &LuoJi::JianceTankeSuaxin),
             luoji("SileXuanxiang", &LuoJi::SileXuanxiang),
             luoji("Tongguan", &LuoJi::Tongguan),
             luoji("Jiasu", &LuoJi::Jiasu),
             luoji("ChongxinKaishi", &LuoJi::ChongxinKaishi),
             luoji("Shuangbeijinbi", &LuoJi::Shuangbeijinbi),
             luoji("Ceshi01", &LuoJi::Ceshi01),
             luoji("Ceshi02", &LuoJi::Ceshi02),
             luoji("Ceshi03", &LuoJi::Ceshi03),
         })
        r.add(name, handler);
    r.add("KeJi.Baocun", none<KeJi>("KeJi", &KeJi::KeJi11, &KeJi::Baocun));
    r.add("TanchuXinXi.Tanchuang",
          text<TanchuXinXi>("TanchuXinXi", &TanchuXinXi::TanchuXinXi11, &TanchuXinXi::Tanchuang));
}

}  // namespace qm
