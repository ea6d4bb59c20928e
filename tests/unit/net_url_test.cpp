#include <gtest/gtest.h>

#include <string>

#include "net/url.h"

namespace {

UrlParts parsed(const std::string& url) {
  UrlParts p;
  EXPECT_TRUE(urlParse(url, p)) << url;
  return p;
}

bool accepted(const std::string& url) {
  UrlParts p;
  return urlParse(url, p);
}

TEST(UrlParse, SplitsTheServicesUrls) {
  UrlParts p = parsed("https://api.met.no/weatherapi/locationforecast/2.0/compact?lat=59.9139&lon=10.7522");
  EXPECT_TRUE(p.secure);
  EXPECT_EQ(p.host, "api.met.no");
  EXPECT_EQ(p.port, 443);
  EXPECT_EQ(p.path, "/weatherapi/locationforecast/2.0/compact");
  EXPECT_EQ(p.query, "?lat=59.9139&lon=10.7522");
  EXPECT_EQ(p.object(), "/weatherapi/locationforecast/2.0/compact?lat=59.9139&lon=10.7522");

  p = parsed("http://127.0.0.1:8123/files/a.jpg");
  EXPECT_FALSE(p.secure);
  EXPECT_EQ(p.host, "127.0.0.1");
  EXPECT_EQ(p.port, 8123);
  EXPECT_EQ(p.object(), "/files/a.jpg");
}

TEST(UrlParse, DefaultsPortAndPathAndIgnoresCaseOfScheme) {
  UrlParts p = parsed("HTTP://example.org");
  EXPECT_EQ(p.port, 80);
  EXPECT_EQ(p.object(), "/");
  p = parsed("HttpS://example.org?x=1");
  EXPECT_TRUE(p.secure);
  EXPECT_EQ(p.port, 443);
  EXPECT_EQ(p.path, "/");
  EXPECT_EQ(p.query, "?x=1");
  EXPECT_EQ(parsed("http://example.org:/a").port, 80);  // an empty port is the default
  EXPECT_EQ(parsed("https://example.org:80/").port, 80);
  EXPECT_EQ(parsed("http://h:65535/").port, 65535);
  EXPECT_EQ(parsed("http://h:00081/").port, 81);
}

TEST(UrlParse, DropsFragmentAndUserInformation) {
  UrlParts p = parsed("http://user:secret@example.org:81/p/q?a=1#part?b");
  EXPECT_EQ(p.host, "example.org");
  EXPECT_EQ(p.port, 81);
  EXPECT_EQ(p.path, "/p/q");
  EXPECT_EQ(p.query, "?a=1");
  EXPECT_EQ(parsed("http://example.org#top").object(), "/");
  EXPECT_EQ(parsed("http://a@b@example.org/").host, "example.org");
}

TEST(UrlParse, KeepsBracketsOfIpv6Literals) {
  UrlParts p = parsed("http://[::1]:8080/x");
  EXPECT_EQ(p.host, "[::1]");
  EXPECT_EQ(p.port, 8080);
  EXPECT_EQ(parsed("https://[2001:db8::7]/").port, 443);
  EXPECT_FALSE(accepted("http://[::1/"));
  EXPECT_FALSE(accepted("http://[]/"));
  EXPECT_FALSE(accepted("http://[::1]x/"));
  EXPECT_FALSE(accepted("http://[::g]/"));
  EXPECT_FALSE(accepted("http://a]b/"));
}

TEST(UrlParse, RefusesOtherSchemesAndMalformedAuthorities) {
  for (const char* url : {"", "ftp://example.org/", "file:///c:/x", "example.org/x", "http:/example.org",
                          "http//example.org", "https:", "http://", "http:///path", "http://:80/",
                          "http://user@/", "http://h:0/", "http://h:65536/", "http://h:123456/", "http://h:8a/",
                          "http://h:-1/", "http://h:+80/", "http://h\\evil/", "mailto:a@b"})
    EXPECT_FALSE(accepted(url)) << url;
}

TEST(UrlParse, RefusesBlanksAndControlCharacters) {
  EXPECT_FALSE(accepted("http://example.org/a b"));
  EXPECT_FALSE(accepted("http://example.org/a\r\nX-Evil: 1"));
  EXPECT_FALSE(accepted("http://exa\tmple.org/"));
  EXPECT_FALSE(accepted(std::string("http://example.org/\0x", 20)));
  EXPECT_FALSE(accepted("http://example.org/\x7f"));
  EXPECT_FALSE(accepted(" http://example.org/"));
  EXPECT_TRUE(accepted("http://example.org/%20?q=a%20b"));
}

TEST(UrlParse, HostPathAndQueryLimits) {
  const std::string host255(255, 'h'), host256(256, 'h');
  EXPECT_EQ(parsed("http://" + host255 + "/").host, host255);
  EXPECT_FALSE(accepted("http://" + host256 + "/"));
  EXPECT_FALSE(accepted("https://" + host256));

  const std::string path2047 = "/" + std::string(2046, 'p');
  EXPECT_EQ(parsed("http://h" + path2047).path, path2047);
  EXPECT_FALSE(accepted("http://h" + path2047 + "p"));

  const std::string query2047 = "?" + std::string(2046, 'q');
  EXPECT_EQ(parsed("http://h/" + query2047).query, query2047);
  EXPECT_FALSE(accepted("http://h/" + query2047 + "q"));
  // Path and query are limited separately: together they may exceed either.
  EXPECT_EQ(parsed("http://h" + path2047 + query2047).object().size(), 4094u);
  // A fragment does not count.
  EXPECT_TRUE(accepted("http://h/" + query2047 + "#" + std::string(5000, 'f')));
}

TEST(UrlParse, LimitsCountUtf16UnitsNotBytes) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("é"), 1u);      // two bytes
  EXPECT_EQ(utf16Length("€"), 1u);      // three bytes
  EXPECT_EQ(utf16Length("😀"), 2u);     // four bytes, a surrogate pair
  // Bytes that begin no sequence are one U+FFFD each, as the conversion makes them.
  struct Case {
    std::string bytes;
    size_t units;
  };
  const Case invalid[] = {
      {"\x80", 1}, {"a\xbf\xbf", 3},            // stray continuation bytes
      {"\xf8", 1}, {"\xff\xfe", 2},             // leads that exist in no sequence
      {"\xf8\x88\x80\x80\x80", 5},            // the old five-byte form
      {"\xc0\xaf", 2}, {"\xe0\x80\xaf", 3},   // overlong
      {"\xed\xa0\x80", 3},                     // an encoded surrogate
      {"\xf4\x90\x80\x80", 4},                 // above U+10FFFF
      {"\xf0\x9f\x98", 3}, {"\xe2\x82x", 3},   // cut short
  };
  for (const Case& c : invalid) EXPECT_EQ(utf16Length(c.bytes), c.units) << testing::PrintToString(c.bytes);
  std::string path = "/";
  for (int i = 0; i < 1023; ++i) path += "é";  // 1024 units in 2047 bytes
  EXPECT_TRUE(accepted("http://h" + path + "é"));
  std::string wide = "/";
  for (int i = 0; i < 1023; ++i) wide += "😀";  // 2047 units
  EXPECT_TRUE(accepted("http://h" + wide));
  EXPECT_FALSE(accepted("http://h" + wide + "a"));
  // Continuation bytes were once free, and 0xF8 to 0xFF counted double.
  EXPECT_FALSE(accepted("http://h/" + std::string(2047, '\x80')));
  EXPECT_TRUE(accepted("http://h/" + std::string(2046, '\x80')));
  EXPECT_TRUE(accepted("http://h/" + std::string(2046, '\xff')));
  EXPECT_FALSE(accepted("http://" + std::string(128, 'h') + std::string(128, '\xbf') + "/"));
}

TEST(UrlParse, FailureLeavesNoPartsBehind) {
  UrlParts p = parsed("https://example.org:444/a?b");
  EXPECT_FALSE(urlParse("https://" + std::string(300, 'x'), p));
  EXPECT_FALSE(p.secure);
  EXPECT_EQ(p.port, 0);
  EXPECT_TRUE(p.host.empty());
  EXPECT_TRUE(p.path.empty());
}

}  // namespace
