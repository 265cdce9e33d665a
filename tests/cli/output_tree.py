"""What the command-line test drivers compare: an output directory as a
mapping of relative path to bytes."""
import os


def tree(root):
    """Every file under root by relative path, with its bytes."""
    files = {}
    for dirpath, _, names in os.walk(root):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files
