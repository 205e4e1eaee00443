#!/usr/bin/env python3
"""Lists the interface texts of the program: every Polish string literal of src/ that can reach the
screen, as the translation tables must key it.

A literal joined with values in one expression ("Przeliczono na mm (× " + f + ").") is listed as a
template with "%@" for each value ("Przeliczono na mm (× %@)."). Field labels that carry a unit tag are
listed in both forms the unit display gives them ("Średnica [mm]" and "Średnica [in]").

Left out: the command-line modes and the capture reports (they always speak Polish), the self-test
suites, G-code comments, and literals that are keys rather than texts: XML and JSON names, settings
keys, environment variables, object names, file names, comparisons.

Usage: ui-texts.py [--src DIR] [--out FILE]   (the list as a sorted JSON array; standard output without --out)
"""
import argparse
import json
import os
import re
import sys

TOKEN = re.compile(
    r'''(?P<raw>(?:u8|L|u|U)?R"(?P<d>[^(\s]*)\((?P<rb>.*?)\)(?P=d)")'''
    r'''|(?P<str>(?:u8|L|u|U)?"(?:[^"\\\n]|\\.)*")'''
    r'''|(?P<chr>(?:u8|L|u|U)?'(?:[^'\\\n]|\\.)+')'''
    r'''|(?P<cm>//[^\n]*|/\*.*?\*/)'''
    r'''|(?P<pp>^[ \t]*\#[^\n]*(?:\\\n[^\n]*)*)'''
    r'''|(?P<id>[A-Za-z_][A-Za-z0-9_]*)'''
    r'''|(?P<num>\.?\d(?:[\w.]|'\w|[eEpP][-+])*)'''
    r'''|(?P<op>->|::|<<=|>>=|<<|>>|&&|\|\||==|!=|<=|>=|\+=|-=|\+\+|--|[-+*/%=<>!&|^~?:;,.(){}\[\]#@$\\])'''
    r'''|(?P<ws>\s+)''',
    re.S | re.M,
)

ESCAPES = {'n': '\n', 't': '\t', '"': '"', "'": "'", '\\': '\\', '0': '\0', 'r': '\r', '?': '?'}


def unescape(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == '\\' and i + 1 < len(body):
            n = body[i + 1]
            if n == 'x':
                m = re.match(r'[0-9a-fA-F]+', body[i + 2:])
                raw = bytes([int(m.group(0), 16) & 0xFF])
                out.append(raw.decode('latin-1'))
                i += 2 + len(m.group(0))
                continue
            out.append(ESCAPES.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def tokens(text):
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ('ws', 'cm', 'pp'):
            continue
        if kind == 'raw':
            out.append(('str', m.group('rb')))
        elif kind == 'str':
            v = m.group(0)
            out.append(('str', unescape(v[v.index('"') + 1:-1])))
        elif kind == 'chr':
            v = m.group(0)
            out.append(('chr', unescape(v[v.index("'") + 1:-1])))
        else:
            out.append((kind, m.group(0)))
    return out


LETTER = re.compile(r'[^\W\d_]')
POLISH = re.compile('[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]')

# Folders whose texts never reach the screen: the command-line modes print Polish to a terminal, the
# self-tests check the program, the capture runs and the headless dialogs write reports for scripts.
SKIPPED_FOLDERS = ('cli', 'selftest', 'headless')
SKIPPED_FILES = ('UiCapture.cpp', 'UiCapture.h', 'UiCaptureDriver.cpp', 'UiCaptureScenarios.cpp',
                 'UiCaptureParts.cpp', 'UiCaptureDriver.h')

# Calls whose string arguments are names, keys, formats or output for machines, never interface text.
KEY_CALLS = {
    'attr', 'setAttr', 'removeAttr', 'attrNumber', 'child', 'children', 'put', 'find', 'rfind', 'has', 'ensure',
    'contains', 'starts_with', 'ends_with', 'startsWith', 'endsWith', 'getenv', 'setenv', 'unsetenv',
    'setObjectName', 'findChild', 'findChildren', 'setProperty', 'property', 'setStyleSheet', 'fprintf', 'printf',
    'snprintf', 'insertNote', 'appendElement', 'newElement', 'isElement', 'requireValue', 'readNumber', 'readFlag',
    'numberMember', 'stringMember', 'storedNumber', 'storedTexts', 'setValue', 'value', 'boolean', 'string',
    'number', 'integer', 'setUniformValue', 'target_clones', 'static_assert', 'invariantFailed', 'at', 'count',
    'erase', 'store', 'xdgDirectory', 'QKeySequence', 'QV_ASSERT', 'group', 'JS::property', 'tabNumber', 'param',
    'ScriptAPI::set', 'ScriptAPI::s', 'ScriptAPI::d', 'compare', 'stemFile', 'writeReport', 'QColor', 'icon',
    'load', 'element', 'elements', 'nextElement', 'field', 'fields', 'entity', 'code', 'header', 'fscanf',
    'setFamilies', 'nc', 'comment', 'setData', 'hasFormat', 'mimeData', 'QMimeData', 'setMimeData', 'formats',
}
# Operators after or before which a literal is compared, not shown.
COMPARE = {'==', '!='}


def is_lettered(text):
    return bool(LETTER.search(text))


def has_word(text):
    """Whether the text reads as words for a person: two letters in a row somewhere."""
    return bool(re.search(r'[^\W\d_]{2}', text))


ENGLISH_WORDS = {
    'Absolute', 'Angle', 'Auto', 'Automatic', 'Autosave', 'Centimeters', 'Climb', 'Closed', 'Comment', 'Conventional',
    'Default', 'Diameter', 'Drill', 'Dwell', 'Enabled', 'Experimental', 'False', 'Feedrate', 'Finishing', 'Flutes',
    'Font', 'Footer', 'Format', 'Header', 'Height', 'Helvetica', 'Identity', 'Inches', 'Index', 'Infinity', 'Inside',
    'Lathe', 'Legacy', 'Manual', 'Material', 'Meters', 'Millimeters', 'Mixed', 'Name', 'Nesting', 'New', 'None',
    'Normal', 'Number', 'Off', 'Outside', 'Profile', 'Region', 'Roughing', 'Spiral', 'Square', 'Standard', 'Stock',
    'Style', 'Tabs', 'Tag', 'Tangent', 'Thousandths', 'Triangle', 'True', 'Type', 'Undefined', 'Unknown',
    'Unspecified', 'Value', 'Width', 'Tessmoor', 'Jezyki', 'Generator',
}


# Polish words without diacritics that the program shows on their own or as values inside its messages.
POLISH_WORDS = {
    'brak', 'cale', 'calach', 'centymetrach', 'metrach', 'linia', 'polilinia', 'punkty', 'tekst', 'skrypt',
    'sekundy', 'milisekundy', 'projekt', 'projektu', 'operacji', 'sklejka', 'kulisty', 'tak', 'nie',
    'sty', 'lut', 'mar', 'kwi', 'maj', 'cze', 'lip', 'sie', 'wrz', 'lis', 'gru', 'PRAWO', 'LEWO', 'SZKIC', 'EDYCJA',
    'WIDOK', 'ZGRUBNA', 'RESZTKI', 'UWAGA', 'siatka', 'jedn.', 'Zoom', 'Mach3', 'Mach4', 'LinuxCNC', 'FluidNC', 'STL', 'gotowe',
    'zdublowane',
}

LANGUAGE_NAMES = {'Polski', 'English', 'Deutsch', 'Español', 'Português', 'Français', 'Italiano', 'Čeština',
                  'Українська', '中文 (简体)'}


def is_interface_word(word, in_sink):
    """Whether a text without spaces is an interface word rather than a key, a name or a file."""
    if word in ENGLISH_WORDS or word in LANGUAGE_NAMES or re.search(r'[\x00-\x1f§]', word):
        return False
    if word.endswith('…'):
        return True
    # File names, paths, addresses, options and keys.
    if re.search(r'[/\\@=]|^[-.%:]|\w\.\w|%@\.|:\S', word):
        return False
    if POLISH.search(word) or word in POLISH_WORDS:
        return True
    if re.fullmatch(r'[A-Z][a-z]+(?:-[a-z]+)?[:.]?', word):
        return True
    if re.fullmatch(r'V-carving|[A-Z]{2,3}', word):
        return in_sink
    return False


def is_interface_text(text, in_sink):
    """Whether a template reads as an interface text."""
    literal = text.replace('%@', '')
    if '%@' in text and re.match(r'[A-Z] %@', text):
        return True  # a line of values with their axis letters ("X %@  Y %@ %@  %@")
    if literal in LANGUAGE_NAMES:
        return False  # each language is named in its own language everywhere
    if not is_lettered(literal) or not has_word(literal):
        return False
    if re.search(r'^\s*(?://|"use strict")|\bfunction\s*\w*\(|=>', literal):
        return False  # script text for the editor, which shows it as it is
    if POLISH.search(literal) or '…' in literal:
        return True
    stripped = literal.strip()
    if ' ' not in stripped and '\n' not in stripped:
        return is_interface_word(stripped, in_sink)
    if re.search(r'[=;{}<>]|%[0-9]*[ds]|%\d|^\s*\(|\b(?:the|failed|invalid|error)\b', literal):
        return in_sink
    return True


# Calls that show their text arguments.
SINKS = {
    'uiText', 'text', 't', 'CAMError', 'setStatus', 'showError', 'prompt', 'alert', 'run', 'mutate', 'addRow',
    'button', 'choice', 'polish', 'title', 'label', 'setToolTip', 'setWindowTitle', 'setText', 'addItem', 'addAction',
    'addButton', 'QLabel', 'QPushButton', 'QAction', 'QCheckBox', 'QMenu', 'setPlaceholderText', 'warn', 'ok',
    'require', 'DisplayUnits::label', 'unitLabel', 'unitColonLabel', 'bindChoice', 'bindText', 'bindToggle',
    'counted', 'format', 'TreeItem',
}


def enclosing_calls(toks, start):
    """Names of the calls that enclose the token at start, innermost first, within its statement."""
    names = []
    depth = 0
    j = start - 1
    while j >= 0:
        kind, value = toks[j]
        if value in (')', ']', '}'):
            depth += 1
        elif value in ('(', '[', '{'):
            if depth == 0:
                if value in '({' and j > 0 and toks[j - 1][0] == 'id':
                    k = j - 1
                    name = toks[k][1]
                    while k >= 2 and toks[k - 1][1] == '::' and toks[k - 2][0] == 'id':
                        name = toks[k - 2][1] + '::' + name
                        k -= 2
                    # The call by its qualified name and by its own name.
                    names.append(name)
                    names.append(toks[j - 1][1])
                elif value == '(' and j > 1 and toks[j - 1][1] == '>' and toks[j - 2][0] == 'id':
                    # A call with one template argument (std::make_unique<TreeItem>(...)) by the type it makes.
                    names.append(toks[j - 2][1])
                else:
                    names.append(value)
            else:
                depth -= 1
        elif value == ';' and depth == 0:
            break
        j -= 1
    return names


def operand_start(toks, j):
    """The first token of the operand that ends at j (walking left); -1 when none."""
    if j < 0:
        return -1
    kind, value = toks[j]
    if kind in ('str', 'chr', 'num'):
        while kind == 'str' and j > 0 and toks[j - 1][0] == 'str':
            j -= 1
        return j
    if value in (')', ']'):
        depth = 0
        while j >= 0:
            v = toks[j][1]
            if v in (')', ']'):
                depth += 1
            elif v in ('(', '['):
                depth -= 1
                if depth == 0:
                    break
            j -= 1
        if j > 0 and toks[j - 1][0] == 'id':
            return operand_start(toks, j - 1)
        if j > 0 and toks[j - 1][1] in (')', ']', '>'):
            return operand_start(toks, j - 1)
        return j
    if value == '>':  # a template argument list: static_cast<int>(...)
        depth = 0
        while j >= 0:
            v = toks[j][1]
            if v == '>':
                depth += 1
            elif v == '<':
                depth -= 1
                if depth == 0:
                    break
            j -= 1
        return operand_start(toks, j - 1)
    if kind == 'id':
        while j >= 2 and toks[j - 1][1] in ('::', '.', '->') and toks[j - 2][0] == 'id':
            j -= 2
        while j >= 1 and toks[j - 1][1] in ('*', '!', '-', '&') and (j < 2 or toks[j - 2][1] in ('+', '(', ',', '=')):
            j -= 1
        return j
    return -1


def operand_end(toks, j):
    """The last token of the operand that starts at j (walking right); -1 when none."""
    n = len(toks)
    if j >= n:
        return -1
    kind, value = toks[j]
    if kind == 'str':
        while j + 1 < n and toks[j + 1][0] == 'str':
            j += 1
        return j
    if kind in ('chr', 'num'):
        return j
    while j < n and toks[j][1] in ('*', '!', '-', '&'):
        j += 1
    if j < n and toks[j][1] == '(':
        return close_of(toks, j)
    if j >= n or toks[j][0] != 'id':
        return -1
    while True:
        while j + 2 < n and toks[j + 1][1] in ('::', '.', '->') and toks[j + 2][0] == 'id':
            j += 2
        if j + 1 < n and toks[j + 1][1] == '<' and toks[j][1] in ('static_cast', 'std::to_string', 'to'):
            depth = 0
            k = j + 1
            while k < n:
                if toks[k][1] == '<':
                    depth += 1
                elif toks[k][1] == '>':
                    depth -= 1
                    if depth == 0:
                        break
                k += 1
            j = k
        if j + 1 < n and toks[j + 1][1] in ('(', '['):
            j = close_of(toks, j + 1)
            if j + 2 < n and toks[j + 1][1] in ('.', '->') and toks[j + 2][0] == 'id':
                j += 2
                continue
        return j


def close_of(toks, j):
    depth = 0
    n = len(toks)
    while j < n:
        v = toks[j][1]
        if v in ('(', '[', '{'):
            depth += 1
        elif v in (')', ']', '}'):
            depth -= 1
            if depth == 0:
                return j
        j += 1
    return n - 1


STRING_WRAPPERS = {'std::string', 'string', 'std::string_view', 'string_view', 'QStringLiteral', 'QString',
                   'QString::fromUtf8', 'fromUtf8'}


def literal_of(toks, a, b):
    """The text of an operand from a to b when it is a literal (or a literal wrapped in a string type)."""
    if all(toks[k][0] == 'str' for k in range(a, b + 1)):
        return ''.join(toks[k][1] for k in range(a, b + 1))
    if toks[a][0] == 'chr' and a == b:
        return toks[a][1]
    # std::string("x"), std::string{"x"}, QString::fromUtf8("x")
    name = []
    k = a
    while k <= b and (toks[k][0] == 'id' or toks[k][1] == '::'):
        name.append(toks[k][1])
        k += 1
    if ''.join(name) in STRING_WRAPPERS and k <= b and toks[k][1] in ('(', '{') and toks[b][1] in (')', '}'):
        inner = toks[k + 1:b]
        if inner and all(t[0] == 'str' for t in inner):
            return ''.join(t[1] for t in inner)
    return None


def expression(toks, i):
    """The concatenation around the literal at i: (template, first token, last token, used literal indices)."""
    a = i
    while a > 0 and toks[a - 1][0] == 'str':
        a -= 1
    b = operand_end(toks, i)
    # A literal wrapped in a string type: start at the wrapper.
    if a >= 2 and toks[a - 1][1] in ('(', '{'):
        k = a - 2
        name = toks[k][1]
        while k >= 2 and toks[k - 1][1] == '::':
            name = toks[k - 2][1] + '::' + name
            k -= 2
        if name in STRING_WRAPPERS and b + 1 < len(toks) and toks[b + 1][1] in (')', '}'):
            a, b = k, b + 1
    parts = [(a, b)]
    j = a - 1
    while j >= 0 and toks[j][1] == '+':
        s = operand_start(toks, j - 1)
        if s < 0:
            break
        parts.insert(0, (s, j - 1))
        j = s - 1
    first = parts[0][0]
    j = b + 1
    while j < len(toks) and toks[j][1] in ('+', '+='):
        if toks[j][1] == '+=':
            break
        e = operand_end(toks, j + 1)
        if e < 0:
            break
        parts.append((j + 1, e))
        j = e + 1
    last = parts[-1][1]
    pieces = []
    used = set()
    for s, e in parts:
        text = literal_of(toks, s, e)
        if text is None:
            if not pieces or pieces[-1] is not None:
                pieces.append(None)
        else:
            used.update(k for k in range(s, e + 1) if toks[k][0] == 'str')
            if pieces and pieces[-1] is not None:
                pieces[-1] += text
            else:
                pieces.append(text)
    template = ''.join('%@' if p is None else p for p in pieces)
    return template, first, last, used


def unit_forms(text):
    """The forms a unit-tagged label takes on screen."""
    forms = [text]
    if 'mm/min' in text:
        forms.append(text.replace('mm/min', 'in/min'))
    elif '[mm]' in text:
        forms.append(text.replace('[mm]', '[in]'))
    if text.endswith(' mm:') or ' mm:' in text:
        forms.append(text.replace(' mm:', ' in:'))
    return forms


def texts_of_file(path):
    toks = tokens(open(path, encoding='utf-8').read())
    found = set()
    done = set()
    for i, (kind, value) in enumerate(toks):
        if kind != 'str' or i in done:
            continue
        template, first, last, used = expression(toks, i)
        done.update(used)
        if (first > 0 and toks[first - 1][1] in COMPARE) or (last + 1 < len(toks) and toks[last + 1][1] in COMPARE):
            continue
        if first > 0 and toks[first - 1][1] == '[':
            continue  # an index into a JSON object or a map
        if first > 0 and toks[first - 1][1] == 'case':
            continue
        calls = enclosing_calls(toks, first)
        if any(name in KEY_CALLS for name in calls[:2]):
            continue
        in_sink = any(name in SINKS for name in calls)
        if not is_interface_text(template, in_sink):
            continue
        # Texts are translated line by line when no entry holds them whole: a line break that only joins
        # this text to the one before or after it is not part of its key.
        template = template.strip('\n')
        # The script console shows a run's mark apart from its message.
        for mark in ('✓ ', '✗ '):
            template = template.removeprefix(mark)
        if not template:
            continue
        for form in unit_forms(template):
            found.add(form)
    return found


# Heads of composed names that a template's piece can hold on their own: a run's name "Cały projekt · 4
# operacji" inside "Ścieżki: %@ · %@ ruchów …" is cut at its first " · ".
COMPOSED_HEADS = {'Cały projekt', 'Część „%@”', 'Część bez nazwy'}


# A counted text's plural block: "{form|…}" whose forms each hold the one placeholder they share. Polish has
# four forms (one, few, many, other); braces that do not read as a block are plain text.
BRACES = re.compile(r'\{([^{}]*)\}')
PLACEHOLDER = re.compile(r'%(?:\d+\$)?@')
POLISH_FORMS = 4


def plural_faults(text):
    """The plural blocks of a listed text that lack a Polish form."""
    faults = []
    for m in BRACES.finditer(text):
        forms = m.group(1).split('|')
        holders = [PLACEHOLDER.findall(form) for form in forms]
        if any(len(h) != 1 for h in holders) or len({h[0] for h in holders}) != 1:
            continue
        if len(forms) != POLISH_FORMS:
            faults.append(f'{text!r}: the block {m.group(0)!r} has {len(forms)} forms, Polish needs {POLISH_FORMS}')
    return faults


def collect(src):
    texts = set(COMPOSED_HEADS)
    for root, dirs, files in os.walk(src):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h', '.inc')) or name in SKIPPED_FILES:
                continue
            texts |= texts_of_file(os.path.join(root, name))
    return sorted(texts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--src', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src'))
    parser.add_argument('--out')
    args = parser.parse_args()
    texts = collect(args.src)
    faults = [fault for text in texts for fault in plural_faults(text)]
    for fault in faults:
        sys.stderr.write(f'ui-texts.py: {fault}\n')
    if faults:
        return 1
    data = json.dumps(texts, ensure_ascii=False, indent=0) + '\n'
    if args.out:
        tmp = args.out + '.tmp'
        with open(tmp, 'w', encoding='utf-8') as f:
            f.write(data)
        os.replace(tmp, args.out)
    else:
        sys.stdout.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
