// Small chart parts for the tests, written the way PowerPoint writes them.
#pragma once

#include <string>
#include <vector>

namespace ovra::chart::test {

// Both arguments go in unescaped, so a caller passes well-formed XML. before_plot lands inside
// c:chart ahead of c:plotArea, the place a chart title takes.
inline std::string part(const std::string& plot_area, const std::string& before_plot = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>" +
         before_plot + "<c:plotArea>" + plot_area + "</c:plotArea></c:chart></c:chartSpace>";
}

// ptCount is the number of texts whatever first is: two texts with first = 2 give idx 2 and 3
// under a count of 2. A text holding & or < must come in already escaped.
inline std::string points(const std::vector<std::string>& texts, size_t first = 0) {
  std::string out = "<c:ptCount val=\"" + std::to_string(texts.size()) + "\"/>";
  for (size_t i = 0; i < texts.size(); ++i) {
    out += "<c:pt idx=\"" + std::to_string(first + i) + "\"><c:v>" + texts[i] + "</c:v></c:pt>";
  }
  return out;
}

inline std::string str_cat(const std::vector<std::string>& texts) {
  return "<c:cat><c:strRef><c:f>Sheet1!$A$2</c:f><c:strCache>" + points(texts) + "</c:strCache></c:strRef></c:cat>";
}
inline std::string num_cat(const std::vector<std::string>& texts, const std::string& format = "General") {
  return "<c:cat><c:numRef><c:f>Sheet1!$A$2</c:f><c:numCache><c:formatCode>" + format + "</c:formatCode>" +
         points(texts) + "</c:numCache></c:numRef></c:cat>";
}
// tag names the wrapping element, so the same numeric cache serves val, xVal and yVal.
inline std::string vals(const std::vector<std::string>& texts, const std::string& tag = "val") {
  return "<c:" + tag + "><c:numRef><c:f>Sheet1!$B$2</c:f><c:numCache><c:formatCode>General</c:formatCode>" +
         points(texts) + "</c:numCache></c:numRef></c:" + tag + ">";
}
// An empty name leaves c:tx out, which makes the reader supply a name such as "Series 1". idx and
// order are 0 in each series, so only the position in the text tells two series apart.
inline std::string ser(const std::string& name, const std::string& body) {
  std::string tx = name.empty() ? "" :
      "<c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>" + name +
      "</c:v></c:pt></c:strCache></c:strRef></c:tx>";
  return "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>" + tx + body + "</c:ser>";
}
// extra goes inside c:scaling, where c:min and c:max belong. The orientation is written as minMax,
// the text that the axis orientation test swaps for maxMin.
inline std::string axis(const std::string& element, const std::string& id, const std::string& pos,
                        const std::string& title = "", const std::string& extra = "") {
  std::string t = title.empty() ? "" :
      "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>" + title + "</a:t></a:r></a:p></c:rich></c:tx></c:title>";
  return "<c:" + element + "><c:axId val=\"" + id + "\"/><c:scaling><c:orientation val=\"minMax\"/>" + extra +
         "</c:scaling><c:axPos val=\"" + pos + "\"/>" + t + "</c:" + element + ">";
}
// Each character of ids becomes one axis id: "12" writes axes 1 and 2, not axis twelve. The ids
// have to match those given to axis() for the plot to own those axes.
inline std::string bar_plot(const std::string& dir, const std::string& series, const std::string& ids = "12") {
  std::string out = "<c:barChart><c:barDir val=\"" + dir + "\"/><c:grouping val=\"clustered\"/>" + series;
  for (char id : ids) out += std::string("<c:axId val=\"") + id + "\"/>";
  return out + "</c:barChart>";
}

}  // namespace ovra::chart::test
