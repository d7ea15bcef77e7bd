# The same records cut from the same page with parsel's CSS selectors (translated to XPath and
# run by lxml), the page decoded from GB18030 and parsed once per pass. Prints records, seconds
# and a checksum of the descriptions.
import sys
import time
from urllib.parse import urljoin

from parsel import Selector

PAGE_URL = "http://www.example.com/list/index.asp?page=1"
MEASURE_FOR = 2.0  # seconds of whole pages


def cut(selector):
    records = checksum = 0
    for row in selector.css("tr.row"):
        link = urljoin(PAGE_URL, row.css("td.t a::attr(href)").get())
        title = row.css("td.t a::text").get()
        price = row.css("td.p::text").get()
        date = row.css("td.d::text").get()
        description = row.css("td.c").xpath("string()").get()
        checksum += len(description.encode("gb18030"))
        records += 1
    return records, checksum


raw = open(sys.argv[1], "rb").read()
records = checksum = 0
start = now = time.perf_counter()
while now - start < MEASURE_FOR:
    n, s = cut(Selector(text=raw.decode("gb18030")))
    records, checksum = records + n, checksum + s
    now = time.perf_counter()
print(records, f"{now - start:.6f}", checksum)
