#!/usr/bin/env python3
"""The service worker of a built site: the template web/sw.js with the
site's version (a hash of the names and bytes of its files) and the list of
its files, written into the site as sw.js.

  stamp_site.py SITE_DIR TEMPLATE
"""
import hashlib
import json
import os
import sys


def main():
    site, template = sys.argv[1], sys.argv[2]
    names = sorted(name for name in os.listdir(site)
                   if name != 'sw.js' and os.path.isfile(os.path.join(site, name)))
    digest = hashlib.sha256()
    for name in names:
        digest.update(name.encode() + b'\0')
        with open(os.path.join(site, name), 'rb') as f:
            digest.update(f.read())
    with open(template, encoding='utf-8') as f:
        text = f.read()
    text = text.replace("'@ULP_SITE_VERSION@'", json.dumps(digest.hexdigest()[:16]))
    text = text.replace('@ULP_SITE_FILES@', json.dumps(names))
    with open(os.path.join(site, 'sw.js'), 'w', encoding='utf-8') as f:
        f.write(text)


main()
