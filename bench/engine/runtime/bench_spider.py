"""The benchmark job written as a Scrapy spider: the same list pages, the same fields (title and
number, or title with the detail page's heading and body), the same concurrency."""
import scrapy


def between(text, begin, end, start=0):
    b = text.find(begin, start)
    if b < 0:
        return None, -1
    b += len(begin)
    e = text.find(end, b)
    if e < 0:
        return None, -1
    return text[b:e], e


class BenchSpider(scrapy.Spider):
    name = "bench"
    custom_settings = {
        "LOG_LEVEL": "ERROR",
        "ROBOTSTXT_OBEY": False,
        "TELNETCONSOLE_ENABLED": False,
        "RETRY_ENABLED": False,
        "USER_AGENT": "Internet Explorer 6.0",
    }

    def start_requests(self):
        for i in range(1, int(self.pages) + 1):
            yield scrapy.Request(f"{self.base}/list_{i}.htm", callback=self.parse_list)

    def parse_list(self, response):
        text = response.text
        pos = 0
        while True:
            title, pos = between(text, "<b>", "</b>", pos)
            if title is None:
                return
            if self.detail == "1":
                link, pos = between(text, '<a href="', '"', pos)
                if link is None:
                    return
                yield response.follow(link, callback=self.parse_detail, cb_kwargs={"title": title})
            else:
                number, pos = between(text, "<span>", "</span>", pos)
                if number is None:
                    return
                yield {"title": title, "number": number}

    def parse_detail(self, response, title):
        text = response.text
        heading, _ = between(text, "<h1>", "</h1>")
        body, _ = between(text, "<p>Body", "</p>")
        yield {"title": title, "detail": heading or "", "body": body or ""}
