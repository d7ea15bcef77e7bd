# The same records cut from the same page with parsel (lxml XPath), the page decoded from
# GB18030 (GBK's superset). Prints two lines of record count, seconds and a checksum: the page
# decoded and parsed each time, as a page arrives; then XPath alone on the page parsed once.
import sys
import time
from urllib.parse import urljoin

from parsel import Selector

PAGE_URL = "http://www.example.com/list/index.asp?page=1"
MEASURE_FOR = 2.0  # seconds of whole pages


def cut(selector):
    records = checksum = 0
    for row in selector.xpath('//tr[@class="row"]'):
        link = urljoin(PAGE_URL, row.xpath('td[@class="t"]/a/@href').get())
        title = row.xpath('td[@class="t"]/a/text()').get()
        price = row.xpath('td[@class="p"]/text()').get()
        date = row.xpath('td[@class="d"]/text()').get()
        description = row.xpath('string(td[@class="c"])').get()
        checksum += len(description.encode("gb18030"))
        records += 1
    return records, checksum


def measure(page_selector):
    records = checksum = 0
    start = now = time.perf_counter()
    while now - start < MEASURE_FOR:
        n, s = cut(page_selector())
        records, checksum = records + n, checksum + s
        now = time.perf_counter()
    print(records, f"{now - start:.6f}", checksum)


raw = open(sys.argv[1], "rb").read()
measure(lambda: Selector(text=raw.decode("gb18030")))
parsed = Selector(text=raw.decode("gb18030"))
measure(lambda: parsed)
